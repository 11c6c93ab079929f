#include "desktop/FocusKeeper.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using vorrels::desktop::FocusKeeper;

TEST (FocusKeeper, LooksQuicklyForMenusOnlyWhileOneIsOpenOrHasJustClosed)
{
    juce::Component root;
    FocusKeeper keeper (root);
    const auto resting = [&] { return keeper.getCheckMs() == FocusKeeper::restingCheckMs; };
    const auto quick = [&] { return keeper.getCheckMs() == FocusKeeper::modalCheckMs; };

    EXPECT_TRUE (resting()) << "with nothing open the window wakes rarely";

    // A menu opened without a press (by a key) is still found by the slow look, which then goes quick
    // so the focus comes back soon after it closes.
    juce::Component menu;
    menu.enterModalState (false);
    EXPECT_TRUE (vorrels::test::runMessagesUntil (quick));

    menu.exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_TRUE (quick()) << "settling after the menu has gone";
    EXPECT_TRUE (vorrels::test::runMessagesUntil (resting)) << "and resting once settled";
}

#include "ui/editor/Tooltips.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using vorrels::ui::Tooltips;

namespace
{
/** A window of its own, so the mouse reaches the children through the framework's own dispatch (and
    through the parent's listeners, which the tips hang on). */
struct TipWindow : juce::Component
{
    juce::TextButton withTip { "cutoff" }, withoutTip { "plain" };
    Tooltips tips { *this, 40 };

    TipWindow()
    {
        withTip.setTooltip ("Filter cutoff");
        addAndMakeVisible (withTip);
        addAndMakeVisible (withoutTip);
        withTip.setBounds (10, 10, 100, 40);
        withoutTip.setBounds (150, 10, 100, 40);
        // In the screen's far corner, where the real pointer of tests running beside this one (which go to
        // their windows in the middle, or to the top left) does not cross it and send its own exits.
        const auto screen = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
        setBounds (screen.getRight() - 300, screen.getBottom() - 200, 300, 200);
        addToDesktop (0);
        setVisible (true);
    }

    ~TipWindow() override { removeFromDesktop(); }

    /** The event is handled at once; dispatching after it may run the tip's timer as well, if the machine
        held this thread for the tip's delay, so a check of the waiting state is made before any dispatch. */
    void mouse (juce::Point<float> position, juce::ModifierKeys buttons = {}, bool dispatch = true)
    {
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                     juce::MouseInputSource::defaultPressure,
                                     juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        if (dispatch)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
};
} // namespace

TEST (Tooltips, ShowAfterTheMouseRestsAndNothingRunsWhileTheMouseDoesNotMove)
{
    TipWindow window;
    if (window.getPeer() == nullptr || juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        FAIL() << "no display (test.sh starts an Xvfb)";

    auto& tips = window.tips;
    window.mouse ({ 200, 150 }); // over the window's background: no tip
    EXPECT_FALSE (tips.isWaitingToShow());

    window.mouse ({ 50, 30 }, {}, false);
    EXPECT_TRUE (tips.isWaitingToShow());
    EXPECT_EQ (tips.getShownTip(), "");
    ASSERT_TRUE (vorrels::test::runMessagesUntil ([&] { return tips.getShownTip().isNotEmpty(); }));
    EXPECT_EQ (tips.getShownTip(), "Filter cutoff");
    EXPECT_TRUE (tips.isVisible());
    EXPECT_FALSE (tips.isWaitingToShow()) << "shown, nothing is left running";

    // A move over the same component keeps it; a press ends it until the mouse moves on.
    window.mouse ({ 55, 32 });
    EXPECT_EQ (tips.getShownTip(), "Filter cutoff");
    window.mouse ({ 55, 32 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
    window.mouse ({ 55, 32 });
    EXPECT_EQ (tips.getShownTip(), "");
    window.mouse ({ 56, 33 });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (tips.getShownTip(), "") << "no tip again after a press over the same component";
    EXPECT_FALSE (tips.isWaitingToShow());

    // Onto a component without a tip: nothing shows, nothing waits.
    window.mouse ({ 200, 30 });
    EXPECT_EQ (tips.getShownTip(), "");
    EXPECT_FALSE (tips.isWaitingToShow());

    // Back onto the tip, then out of the window before it shows: it never shows.
    window.mouse ({ 50, 30 }, {}, false);
    EXPECT_TRUE (tips.isWaitingToShow());
    window.mouse ({ -20, -20 });
    EXPECT_FALSE (tips.isWaitingToShow());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_EQ (tips.getShownTip(), "");
}

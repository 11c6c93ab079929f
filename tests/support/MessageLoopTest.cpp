// The wait that the window tests share answers with what ended it.
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using vorrels::test::runMessagesUntil;

TEST (RunMessagesUntil, AConditionThatHeldIsTheAnswerThoughItWouldNotHoldWhenAskedAgain)
{
    // A check with an effect (the queued-events check wakes the loop when it finds events) may not hold a
    // moment later; the wait must not ask it again and report a failure.
    int asked = 0;
    EXPECT_TRUE (runMessagesUntil ([&] { return ++asked == 3; }, 5000));
    EXPECT_EQ (asked, 3);

    asked = 0;
    EXPECT_FALSE (runMessagesUntil ([&] { ++asked; return false; }, 50));
    EXPECT_GE (asked, 2) << "the condition is asked again after the last wait";
}

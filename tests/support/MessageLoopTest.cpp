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

    EXPECT_FALSE (runMessagesUntil ([] { return false; }, 50)) << "a condition that never held is a failure";
}

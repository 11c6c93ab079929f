#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vorrels::test
{
/** Runs the message loop until done() holds or maxMilliseconds pass, and returns what done() last said.
    For a result that arrives on a timer: a slow or loaded machine only makes the wait longer, never the
    outcome different (the default limit is a minute, which a loaded machine's timers never come near).
    done() is not asked again once it has held, so a check that acts (or a state that moves on) cannot
    turn a success into a failure. */
inline bool runMessagesUntil (const std::function<bool()>& done, int maxMilliseconds = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;
    for (;;)
    {
        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}
} // namespace vorrels::test

#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace vorrels::test
{
/** Runs the message loop until done() holds or maxMilliseconds pass, and returns done(). For a result that
    arrives on a timer: a slow or loaded machine only makes the wait longer, never the outcome different
    (the default limit is a minute, which a loaded machine's timers never come near). */
inline bool runMessagesUntil (const std::function<bool()>& done, int maxMilliseconds = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return done();
}
} // namespace vorrels::test

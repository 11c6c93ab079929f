#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorrels::test
{
/**
    Counts the repaints a component asks for, offscreen: the component is put in a visible host whose
    cached-image hook sees every repaint that reaches it, as a window would. run() lets the message
    loop go for a while (timers tick, posted refreshes arrive) and paints the component each time a
    repaint was asked for, as a window would, so a paint that asks for another paint is caught.
*/
class RepaintProbe
{
public:
    explicit RepaintProbe (juce::Component& c) : component (c)
    {
        host.setBounds (c.getBounds().withPosition (0, 0).getUnion (c.getBounds()));
        host.addAndMakeVisible (c);
        host.setVisible (true);
        host.setCachedComponentImage (new Counter (*this));
    }

    ~RepaintProbe()
    {
        host.setCachedComponentImage (nullptr);
        host.removeChildComponent (&component);
    }

    /** Paints once (the window appearing) and forgets what was asked for until then; paints again and
        runs the message loop for the given time, painting whenever a repaint is pending. Returns the
        repaints asked for since the forgetting. */
    int run (int milliseconds)
    {
        paintNow();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        requests = 0;
        paintNow(); // from here on every repaint asked for counts, those asked by painting too

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
        while (juce::Time::getMillisecondCounter() < end)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            if (pending)
                paintNow();
        }

        return requests;
    }

    /** Lets the message loop run until a repaint is asked for, or maxMilliseconds pass: for a change
        that arrives on a timer, so a slow machine only makes the wait longer, never the result different.
        Returns the repaints asked for (0 when none came in time). */
    int runUntilRepaint (int maxMilliseconds = 5000)
    {
        paintNow();
        requests = 0;

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maxMilliseconds;
        while (requests == 0 && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        return requests;
    }

    /** As run(), but for a number of ticks instead of a time: the message loop runs until a timer of
        the given interval, started now beside the component's own, has fired that many times. On a
        busy machine the ticks come later, but as many of them come. Returns the repaints asked for, or
        -1 when the ticks did not all come within a generous bound (so no check passes on it). */
    int runTicks (int ticks, int intervalMs)
    {
        paintNow();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        requests = 0;
        paintNow();

        TickCounter counter;
        counter.startTimer (intervalMs);
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) (ticks * intervalMs * 20 + 5000);
        while (counter.ticks < ticks && juce::Time::getMillisecondCounter() < end)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            if (pending)
                paintNow();
        }

        return counter.ticks < ticks ? -1 : requests;
    }

    /** As run(), but instead of waiting it makes change() and delivers what that posted: the
        repaints asked for by the change and its posted refreshes, without depending on timing. */
    int during (const std::function<void()>& change)
    {
        paintNow();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        requests = 0;
        paintNow();

        change();

        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        while (! *delivered)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        if (pending)
            paintNow();

        return requests;
    }

    /** Repaints asked for since the last run() began, those after it returned included. */
    int requestCount() const noexcept { return requests; }

    int paints = 0;

private:
    struct TickCounter : public juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    };

    struct Counter : public juce::CachedComponentImage
    {
        explicit Counter (RepaintProbe& p) : probe (p) {}
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return note(); }
        bool invalidate (const juce::Rectangle<int>&) override { return note(); }
        void releaseResources() override {}

        bool note()
        {
            ++probe.requests;
            probe.pending = true;
            return true;
        }

        RepaintProbe& probe;
    };

    void paintNow()
    {
        pending = false;
        juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        ++paints;
    }

    juce::Component& component;
    juce::Component host;
    int requests = 0;
    bool pending = false;
};
} // namespace vorrels::test

// X events that Xlib read off JUCE's connection outside JUCE's own reader still reach the window.
#include "app/XDisplay.h"

#include <gtest/gtest.h>

#include <functional>

// After the test framework: the X headers define names (None, Bool) it uses.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
/** A borderless window of its own that counts the presses and releases it is given. */
struct ClickedWindow : juce::Component
{
    ClickedWindow()
    {
        setBounds (60, 60, 200, 120);
        addToDesktop (0);
        setVisible (true);
    }

    ~ClickedWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
    void mouseUp (const juce::MouseEvent&) override { ++releases; }

    ::Window handle() const
    {
        return getPeer() != nullptr ? (::Window) (juce::pointer_sized_uint) getPeer()->getNativeHandle() : 0;
    }

    int presses = 0, releases = 0;
};

::Display* juceDisplay()
{
    auto* windows = juce::XWindowSystem::getInstanceWithoutCreating();
    return windows != nullptr ? windows->getDisplay() : nullptr;
}

bool dispatchUntil (const std::function<bool()>& done, int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! done() && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

void sendButton (::Display* display, ::Window window, int type)
{
    XEvent event {};
    event.xbutton.type = type;
    event.xbutton.display = display;
    event.xbutton.window = window;
    event.xbutton.root = DefaultRootWindow (display);
    event.xbutton.x = 50;
    event.xbutton.y = 40;
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    XSendEvent (display, window, False, NoEventMask, &event);
}

/** Sends the window a click and has Xlib read it back into its queue, as a repaint's wait for the server
    does: JUCE's socket then stays quiet. */
void strandClick (::Display* display, ::Window window)
{
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    sendButton (display, window, ButtonPress);
    sendButton (display, window, ButtonRelease);
    XSync (display, False);
}
} // namespace

TEST (QueuedXEvents, AClickXlibReadDuringAnotherCallIsTakenWithoutFurtherEvents)
{
    ClickedWindow window;
    auto* display = juceDisplay();
    if (display == nullptr || window.handle() == 0)
        GTEST_SKIP() << "no display";

    vorrels::app::QueuedXEventsWake wake (window);
    ASSERT_TRUE (dispatchUntil ([&] { return window.isShowing(); }, 30000));
    // The window's own first events (mapping, its first paint) come and go: a click stranded now has no
    // later event from the server to take it out.
    dispatchUntil ([] { return false; }, 500);

    for (int click = 1; click <= 3; ++click)
    {
        strandClick (display, window.handle());
        ASSERT_GE (XEventsQueued (display, QueuedAlready), 2) << "the click is not waiting in Xlib's queue";

        ASSERT_TRUE (dispatchUntil ([&] { return window.releases == click; }, 20000))
            << "click " << click << " stayed in Xlib's queue";
        EXPECT_EQ (window.presses, click);
    }
}

TEST (QueuedXEvents, NothingIsSentWhileXlibHoldsNoEvents)
{
    ClickedWindow window;
    auto* display = juceDisplay();
    if (display == nullptr || window.handle() == 0)
        GTEST_SKIP() << "no display";

    ASSERT_TRUE (dispatchUntil ([&] { return window.isShowing(); }, 30000));
    ASSERT_TRUE (dispatchUntil ([&] {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        return XEventsQueued (display, QueuedAlready) == 0;
    }, 20000));
    EXPECT_FALSE (vorrels::app::QueuedXEventsWake::wakeIfEventsWait());

    strandClick (display, window.handle());
    EXPECT_TRUE (vorrels::app::QueuedXEventsWake::wakeIfEventsWait());
    EXPECT_TRUE (dispatchUntil ([&] { return window.releases == 1; }, 20000));
}

// X events that Xlib read off JUCE's connection outside JUCE's own reader still reach the window.
#include "app/XDisplay.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

// After the test framework: the X headers define names (None, Bool) it uses.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

using vorrels::test::runMessagesUntil;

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
        FAIL() << "no display (test.sh starts an Xvfb)";

    vorrels::app::QueuedXEventsWake wake (window);
    ASSERT_TRUE (runMessagesUntil ([&] { return window.isShowing(); }, 30000));
    // The window's own first events (mapping, its first paint) come and go: a click stranded now has no
    // later event from the server to take it out. (Other programs' windows on the same display send
    // JUCE events too and can take it out as well; on a quiet display only the wake does.)
    runMessagesUntil ([] { return false; }, 500);

    for (int click = 1; click <= 3; ++click)
    {
        strandClick (display, window.handle());
        ASSERT_GE (XEventsQueued (display, QueuedAlready), 2) << "the click is not waiting in Xlib's queue";

        ASSERT_TRUE (runMessagesUntil ([&] { return window.releases == click; }, 20000))
            << "click " << click << " stayed in Xlib's queue";
        EXPECT_EQ (window.presses, click);
    }
}

TEST (QueuedXEvents, TheCheckWakesOnlyWhileEventsWaitAndTheyAreTaken)
{
    ClickedWindow window;
    auto* display = juceDisplay();
    if (display == nullptr || window.handle() == 0)
        FAIL() << "no display (test.sh starts an Xvfb)";

    // Without a wake attached, the window's own first events are often stranded as well: the check takes
    // them out, and once it finds none waiting it says so.
    using vorrels::app::QueuedXEventsWake;
    ASSERT_TRUE (runMessagesUntil ([&] { return window.isShowing() && ! QueuedXEventsWake::wakeIfEventsWait(); }, 30000))
        << "the check never found Xlib's queue empty";

    strandClick (display, window.handle());
    EXPECT_TRUE (QueuedXEventsWake::wakeIfEventsWait());
    // Another call that waits for the server may read the wake back as well before JUCE looks: the next
    // check, as at the next vertical blank, wakes again.
    EXPECT_TRUE (runMessagesUntil ([&]
    {
        if (window.releases == 1)
            return true;
        QueuedXEventsWake::wakeIfEventsWait();
        return false;
    }, 20000));
}

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace juce
{
class Component;
class VBlankAttachment;
} // namespace juce

namespace vorrels::app
{
/**
    The X display the application needs, opened through JUCE's own connection.

    Returns one line for the terminal naming the display (its bytes escaped) and why there is none
    (DISPLAY not set or empty, no server answering there, an authorization file the X library would read
    that is a pipe, a socket or a device, or a server that refused the connection: its reason, and the
    authorization file the X library offered it, or that none was), or an empty string once JUCE has its
    connection. What the X library prints while the display is opened (a refusing server's reason, once
    for each try) is kept off stderr, and passed on only when the display opened. DISPLAY unset
    is refused as Xlib refuses it, even where JUCE would try ":0.0". A server that accepts the connection
    but does not answer ends the process with such a line and status 1 after a while, and Ctrl-C ends it
    at once meanwhile. Call it first in the application's initialise: nothing of the user's is touched
    before. Message thread.
*/
juce::String whyNoDisplay();

/**
    Keeps the user's work when the X connection is lost (the X server ended or crashed, an ssh connection
    with X forwarding dropped).

    Xlib calls its I/O error handler on the thread that found the connection gone, and ends the process
    with status 1 if the handler returns; JUCE's handler only asks the message loop to stop and returns.
    This one runs keep, prints one line on stderr naming the display and what keep reports, and ends the
    process with status 1 without returning into Xlib, so that no X call follows. keep must make no X
    call: no window may be destroyed, shown or asked anything of the server (it is gone).

    Create it once JUCE has opened its display (whyNoDisplay() gave an empty string), since JUCE puts its
    own handler in place then; the destructor puts back the handler it replaced. One at a time.
*/
class DisplayLossHandler
{
public:
    /** keep saves what a normal quit saves and returns what the line on stderr says about it. */
    explicit DisplayLossHandler (std::function<juce::String()> keep);
    ~DisplayLossHandler();

private:
    DisplayLossHandler (const DisplayLossHandler&) = delete;
    DisplayLossHandler& operator= (const DisplayLossHandler&) = delete;
};

/**
    Makes JUCE take X events that Xlib has already read off the connection.

    JUCE reads X events only when the connection's socket turns readable. Any other X call that waits for
    an answer (a repaint making sure its image arrived, a menu asking where the pointer is) reads what
    else has arrived into Xlib's queue as well and leaves the socket empty: a click that came in just
    then waited in that queue for the next event from the server, which on a still screen can take
    minutes. At each vertical blank of the window's display this looks into Xlib's queue (nothing goes to
    the server); when events wait there, it has the server send one event to JUCE's hidden message
    window, which JUCE ignores, and the socket it makes readable has JUCE read the whole queue.

    The window must outlive it. Message thread.
*/
class QueuedXEventsWake
{
public:
    explicit QueuedXEventsWake (juce::Component& window);
    ~QueuedXEventsWake();

    /** Does the check now: true when events waited and the server was asked for the event. */
    static bool wakeIfEventsWait();

private:
    std::unique_ptr<juce::VBlankAttachment> attachment;

    QueuedXEventsWake (const QueuedXEventsWake&) = delete;
    QueuedXEventsWake& operator= (const QueuedXEventsWake&) = delete;
};
} // namespace vorrels::app

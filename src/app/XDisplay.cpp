#include "app/XDisplay.h"

// JUCE's X connection is reached through its window system, declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX
 #include <X11/Xlib.h>

namespace juce
{
extern ::Window juce_messageWindowHandle; // the hidden window JUCE's X reader skips events of
} // namespace juce

 #include <atomic>
 #include <chrono>
 #include <condition_variable>
 #include <csignal>
 #include <cstdlib>
 #include <mutex>
 #include <string>
 #include <thread>

 #include <unistd.h>
#endif

namespace vorrels::app
{
#if JUCE_LINUX
namespace
{
juce::String displayVariable()
{
    const auto* value = std::getenv ("DISPLAY");
    return value != nullptr ? juce::String (juce::CharPointer_UTF8 (value)) : juce::String();
}

// What the handler needs, set while a DisplayLossHandler lives. The handler is called by Xlib, not by a
// signal: it may allocate and write files.
std::function<juce::String()> keepWork;
std::string lostDisplayName;
XIOErrorHandler replacedHandler = nullptr;
std::atomic<bool> handling { false };
thread_local bool handlingOnThisThread = false;

void writeToStderr (const juce::String& line)
{
    const auto text = (line + "\n").toStdString();
    for (size_t done = 0; done < text.size();)
    {
        const auto written = ::write (STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0)
            break;
        done += (size_t) written;
    }
}

int onConnectionLost (Display*)
{
    // keep reached X after all: Xlib reports that loss again. End at once rather than recurse.
    if (handlingOnThisThread)
        _exit (1);
    handlingOnThisThread = true;

    // Another thread found the loss first and is saving; it ends the process.
    if (handling.exchange (true))
        for (;;)
            pause();

    const auto outcome = keepWork != nullptr ? keepWork() : juce::String ("nothing was saved.");
    writeToStderr ("Vorrels: the connection to the X display \"" + juce::String (lostDisplayName) + "\" was lost; "
                   + outcome);

    // Not exit(): handlers run at exit could reach the dead connection.
    _exit (1);
}

// How long a server may take to answer a new connection: far longer than any takes, even over a slow ssh
// link. One that accepted it and never answers (hung, stopped, a socket left by something else) would
// keep the start waiting for ever, as Xlib has no bound of its own.
constexpr int answerWithinSeconds = 20;

/** While it lives, the process ends with line on stderr and status 1 unless answered() comes within
    answerWithinSeconds. Nothing of the user's is touched while the connection is opened, so ending then
    leaves nothing half done. */
class UnansweredConnectionWatch
{
public:
    explicit UnansweredConnectionWatch (juce::String line)
        : watch ([this, text = std::move (line)]
          {
              std::unique_lock<std::mutex> lock (mutex);
              if (! answer.wait_for (lock, std::chrono::seconds (answerWithinSeconds), [this] { return done; }))
              {
                  writeToStderr (text);
                  _exit (1);
              }
          })
    {
    }

    ~UnansweredConnectionWatch()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        answer.notify_all();
        watch.join();
    }

private:
    std::mutex mutex;
    std::condition_variable answer;
    bool done = false;
    std::thread watch; // last: it starts once the members it uses are there
};

// Set while JUCE opens its connection: JUCE's handler lets Xlib end the process (exit) when the connection
// is lost then, before any handler of ours is in place, and this line says why. A handler run at exit,
// registered after this string was made, runs before it goes.
std::string lineIfLostWhileOpening;

void tellLostWhileOpening()
{
    if (! lineIfLostWhileOpening.empty())
        writeToStderr (juce::String::fromUTF8 (lineIfLostWhileOpening.data(), (int) lineIfLostWhileOpening.size()));
}

/** Ctrl-C ends the process by its default action while it lives. JUCE's own handler only notes it for a
    message loop that is not running yet, so a start waiting for a server would ignore it. */
class DefaultInterruptWhileOpening
{
public:
    DefaultInterruptWhileOpening()
    {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset (&byDefault.sa_mask);
        restore = ::sigaction (SIGINT, &byDefault, &previous) == 0;
    }

    ~DefaultInterruptWhileOpening()
    {
        if (restore)
            ::sigaction (SIGINT, &previous, nullptr);
    }

private:
    struct sigaction previous {};
    bool restore = false;
};
} // namespace

juce::String whyNoDisplay()
{
    const auto name = displayVariable();
    if (name.isEmpty())
        return "Vorrels needs an X display to open its window, and DISPLAY is not set.";

    juce::XWindowSystem* windowSystem = nullptr;
    {
        const DefaultInterruptWhileOpening interruptible;
        const UnansweredConnectionWatch watch ("Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: "
                                               "its server accepted the connection but did not answer within "
                                               + juce::String (answerWithinSeconds) + " seconds.");
        static const bool toldAtExit = std::atexit (tellLostWhileOpening) == 0;
        if (toldAtExit)
            lineIfLostWhileOpening = ("Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: the "
                                      "connection was lost as it was opened.").toStdString();
        windowSystem = juce::XWindowSystem::getInstance();
        lineIfLostWhileOpening.clear();
    }

    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return "Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: no X server there accepted"
               " the connection.";

    return {};
}

DisplayLossHandler::DisplayLossHandler (std::function<juce::String()> keep)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return;

    keepWork = std::move (keep);
    lostDisplayName = XDisplayString (windowSystem->getDisplay());
    replacedHandler = XSetIOErrorHandler (onConnectionLost);
}

DisplayLossHandler::~DisplayLossHandler()
{
    if (keepWork == nullptr)
        return;

    XSetIOErrorHandler (replacedHandler);
    replacedHandler = nullptr;
    keepWork = nullptr;
}

bool QueuedXEventsWake::wakeIfEventsWait()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return false;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    if (XEventsQueued (display, QueuedAlready) == 0)
        return false;

    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.message_type = XA_INTEGER; // any type: JUCE reads and drops events of that window
    wake.xclient.format = 32;
    // No event mask: the server sends it to the window's creator, which is us.
    XSendEvent (display, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    XFlush (display);
    return true;
}

QueuedXEventsWake::QueuedXEventsWake (juce::Component& window)
    : attachment (std::make_unique<juce::VBlankAttachment> (&window, [] { wakeIfEventsWait(); }))
{
}

QueuedXEventsWake::~QueuedXEventsWake() = default;
#else
juce::String whyNoDisplay()
{
    return {};
}

DisplayLossHandler::DisplayLossHandler (std::function<juce::String()>) {}
DisplayLossHandler::~DisplayLossHandler() = default;

bool QueuedXEventsWake::wakeIfEventsWait()
{
    return false;
}

QueuedXEventsWake::QueuedXEventsWake (juce::Component&) {}
QueuedXEventsWake::~QueuedXEventsWake() = default;
#endif
} // namespace vorrels::app

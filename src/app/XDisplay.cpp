#include "app/XDisplay.h"

#include "app/TerminalLine.h"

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
 #include <cerrno>
 #include <chrono>
 #include <condition_variable>
 #include <csignal>
 #include <cstdio>
 #include <cstdlib>
 #include <cstring>
 #include <mutex>
 #include <string>
 #include <thread>

 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vorrels::app
{
#if JUCE_LINUX
namespace
{
/** DISPLAY as shown on the terminal: its bytes escaped (a newline in it stays on the line). */
juce::String displayVariable()
{
    const auto* value = std::getenv ("DISPLAY");
    return value != nullptr ? escapedForTerminal (value, std::strlen (value)) : juce::String();
}

/** When the authorization file the X library reads as it connects (XAUTHORITY, else ~/.Xauthority, as
    libXau's XauFileName finds it) is a pipe, a socket or a device, the sentence that says so, else an
    empty string. The X library would wait on a pipe until something writes to it, and read a device
    such as /dev/zero for ever: looked at with stat, never opened. */
juce::String authorizationFileNotAFile()
{
    std::string path;
    juce::String whose;
    if (const auto* named = std::getenv ("XAUTHORITY"); named != nullptr)
    {
        path = named; // empty: the X library reads no file
        whose = "that XAUTHORITY names";
    }
    else if (const auto* home = std::getenv ("HOME"); home != nullptr)
    {
        path = std::string (home) + (std::strcmp (home, "/") == 0 ? ".Xauthority" : "/.Xauthority");
        whose = "(XAUTHORITY is not set)";
    }

    struct stat info {};
    if (path.empty() || ::stat (path.c_str(), &info) != 0)
        return {};

    const char* kind = S_ISFIFO (info.st_mode)  ? "a pipe"
                     : S_ISSOCK (info.st_mode) ? "a socket"
                     : S_ISCHR (info.st_mode)  ? "a character device"
                     : S_ISBLK (info.st_mode)  ? "a block device"
                                               : nullptr;
    if (kind == nullptr)
        return {};
    return "the authorization file \"" + escapedForTerminal (path.data(), path.size()) + "\" " + whose + " is "
           + kind + ", not a file, and was not read.";
}

// What the handler needs, set while a DisplayLossHandler lives. The handler is called by Xlib, not by a
// signal: it may allocate and write files.
std::function<juce::String()> keepWork;
std::string lostDisplayName;
XIOErrorHandler replacedHandler = nullptr;
std::atomic<bool> handling { false };
thread_local bool handlingOnThisThread = false;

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
    writeLineToStderr ("Vorrels: the connection to the X display \""
                       + juce::String::fromUTF8 (lostDisplayName.data(), (int) lostDisplayName.size()) + "\" was lost; "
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
                  writeLineToStderr (text);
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
        writeLineToStderr (juce::String::fromUTF8 (lineIfLostWhileOpening.data(), (int) lineIfLostWhileOpening.size()));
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

/** While it lives, what is written to stderr (descriptor 2) goes into a pipe: a server that refuses a
    connection sends its reason, and the X library writes it straight to descriptor 2, once for each
    try (JUCE tries twice), beside the line of ours that tells the same. Our own lines go to the real
    stderr meanwhile (writeLineToStderr: the connection watch's thread and the handler run at exit
    too). Nothing waits on the pipe: what does not fit in it is lost. Only for the start, before any
    other thread writes to stderr. */
class CapturedStderr
{
public:
    CapturedStderr()
    {
        int ends[2];
        if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;

        terminal = fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (terminal < 0 || dup2 (ends[1], STDERR_FILENO) < 0)
        {
            if (terminal >= 0)
                close (terminal);
            terminal = -1;
            close (ends[0]);
            close (ends[1]);
            return;
        }

        close (ends[1]);
        readEnd = ends[0];
        setTerminalDescriptor (terminal);
    }

    ~CapturedStderr() { restore(); }

    /** Puts stderr back; what was written to it meanwhile. */
    std::string restore()
    {
        std::string written;
        if (terminal < 0)
            return written;

        std::fflush (stderr);
        while (dup2 (terminal, STDERR_FILENO) < 0 && errno == EINTR)
        {
        }
        setTerminalDescriptor (STDERR_FILENO);
        close (terminal);
        terminal = -1;

        char bytes[4096];
        for (ssize_t count; (count = read (readEnd, bytes, sizeof (bytes))) != 0;)
        {
            if (count > 0)
                written.append (bytes, (size_t) count);
            else if (errno != EINTR)
                break; // nothing more waits (a child may still hold the write end)
        }
        close (readEnd);
        readEnd = -1;
        return written;
    }

private:
    int terminal = -1; // the real stderr, while descriptor 2 is the pipe
    int readEnd = -1;
};

/** Writes what was captured to stderr as it came. */
void writeThrough (const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();)
    {
        const auto written = ::write (STDERR_FILENO, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += (size_t) written;
    }
}

/** The first line a refusing server's reason left in what was captured, escaped, at most 200 bytes. */
juce::String serverReason (const std::string& captured)
{
    auto reason = captured.substr (0, captured.find ('\n'));
    if (reason.size() > 200)
    {
        auto cut = (size_t) 200;
        while (cut > 0 && (static_cast<unsigned char> (reason[cut]) & 0xc0) == 0x80)
            --cut; // not inside a character
        reason = reason.substr (0, cut) + "...";
    }
    return escapedForTerminal (reason.data(), reason.size());
}

/** The authorization file the X library offers a server (XAUTHORITY, else ~/.Xauthority, as libXau's
    XauFileName finds it), as the sentence that names it, or that says none was offered. */
juce::String authorizationOffered()
{
    const auto shown = [] (const std::string& path) { return escapedForTerminal (path.data(), path.size()); };
    const auto whyUnreadable = [] (const std::string& path) -> juce::String
    {
        if (faccessat (AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0)
            return {};
        return errno == ENOENT ? juce::String ("does not exist") : "cannot be read (" + juce::String (std::strerror (errno)) + ")";
    };

    if (const auto* named = std::getenv ("XAUTHORITY"); named != nullptr)
    {
        if (*named == 0)
            return "No authorization was offered: XAUTHORITY is set but empty.";
        if (const auto why = whyUnreadable (named); why.isNotEmpty())
            return "No authorization was offered: the file XAUTHORITY names, \"" + shown (named) + "\", " + why + ".";
        return "The authorization offered was looked up in \"" + shown (named) + "\", the file XAUTHORITY names.";
    }

    const auto* home = std::getenv ("HOME");
    if (home == nullptr)
        return "No authorization was offered: neither XAUTHORITY nor HOME is set.";

    const auto path = std::string (home) + (std::strcmp (home, "/") == 0 ? ".Xauthority" : "/.Xauthority");
    if (const auto why = whyUnreadable (path); why.isNotEmpty())
        return "No authorization was offered: XAUTHORITY is not set, and \"" + shown (path) + "\" " + why + ".";
    return "The authorization offered was looked up in \"" + shown (path) + "\", as XAUTHORITY is not set.";
}
} // namespace

juce::String whyNoDisplay()
{
    if (std::getenv ("DISPLAY") == nullptr)
        return "Vorrels needs an X display to open its window, and DISPLAY is not set.";
    const auto name = displayVariable();
    if (name.isEmpty())
        return "Vorrels needs an X display to open its window, and DISPLAY is empty.";

    if (const auto why = authorizationFileNotAFile(); why.isNotEmpty())
        return "Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: " + why;

    juce::XWindowSystem* windowSystem = nullptr;
    std::string captured;
    {
        const DefaultInterruptWhileOpening interruptible;
        CapturedStderr capture; // first: the lines below write to the real stderr
        const UnansweredConnectionWatch watch ("Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: "
                                               "its server accepted the connection but did not answer within "
                                               + juce::String (answerWithinSeconds) + " seconds.");
        static const bool toldAtExit = std::atexit (tellLostWhileOpening) == 0;
        if (toldAtExit)
            lineIfLostWhileOpening = ("Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: the "
                                      "connection was lost as it was opened.").toStdString();
        windowSystem = juce::XWindowSystem::getInstance();
        lineIfLostWhileOpening.clear();
        captured = capture.restore();
    }

    const auto opened = windowSystem != nullptr && windowSystem->isX11Available() && windowSystem->getDisplay() != nullptr;
    if (opened)
    {
        writeThrough (captured); // whatever the libraries said on a start that worked is theirs to say
        return {};
    }

    // The X library prints nothing of its own when nothing listens there or the connection is closed
    // before the server's answer; what it printed is the reason a server that answered gave for refusing it.
    if (! captured.empty())
        return "Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: its server refused the connection"
               " (\"" + serverReason (captured) + "\"). " + authorizationOffered();

    return "Vorrels cannot open the X display \"" + name + "\" that DISPLAY names: no X server answered there.";
}

DisplayLossHandler::DisplayLossHandler (std::function<juce::String()> keep)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (windowSystem == nullptr || ! windowSystem->isX11Available() || windowSystem->getDisplay() == nullptr)
        return;

    keepWork = std::move (keep);
    const auto* name = XDisplayString (windowSystem->getDisplay());
    lostDisplayName = escapedForTerminal (name, std::strlen (name)).toStdString();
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

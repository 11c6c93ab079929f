#include "app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace vorrels::app
{
namespace
{
constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

// Shared with the handler, which may run on any thread: plain values an async-signal-safe handler may
// read and write.
volatile std::sig_atomic_t writeEnd = -1;
volatile std::sig_atomic_t signalled = 0;

extern "C" void onQuitSignal (int signalNumber)
{
    const int savedErrno = errno;

    if (signalled != 0)
    {
        // The second one: no more waiting for an orderly quit.
        std::signal (signalNumber, SIG_DFL);
        raise (signalNumber);
    }
    else
    {
        signalled = signalNumber;
        const char byte = (char) signalNumber;
        [[maybe_unused]] const auto written = write ((int) writeEnd, &byte, 1);
    }

    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals (std::function<void (int)> quit) : onQuit (std::move (quit))
{
    int ends[2];

    if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // JUCE's own handling stays: Ctrl-C still quits, without the save

    readEnd = ends[0];
    writeEnd = ends[1];
    signalled = 0;

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { readPipe(); });

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART; // other threads' reads and writes go on undisturbed

    for (const auto signalNumber : quitSignals)
        sigaction (signalNumber, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;

    // Signals from here on end the process by their default action, as before the application ran.
    for (const auto signalNumber : quitSignals)
        std::signal (signalNumber, SIG_DFL);

    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    close (readEnd);
    close ((int) writeEnd);
    writeEnd = -1;
}

void QuitSignals::readPipe()
{
    char bytes[16];
    int first = 0;

    for (ssize_t count; (count = read (readEnd, bytes, sizeof (bytes))) > 0;)
        if (first == 0)
            first = (unsigned char) bytes[0];

    if (first != 0 && onQuit)
        onQuit (first);
}

const char* QuitSignals::nameOf (int signalNumber) noexcept
{
    switch (signalNumber)
    {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}
} // namespace vorrels::app

#pragma once

#include <functional>

namespace vorrels::app
{
/**
    SIGINT (Ctrl-C in the terminal), SIGTERM (logout, kill) and SIGHUP (the terminal closed) as a quit
    request: the signal handler only writes a byte to a pipe that the message loop watches, and
    onQuit runs on the message thread with the signal's number, where the application quits. A second
    signal while that quit is under way (a save that hangs, say) ends the process at once, by the
    signal's default action.

    Replaces JUCE's own SIGINT handler, which quits without saving: create it once the message
    manager exists (in the application's initialise). One at a time; message thread.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void (int signalNumber)> onQuit);
    ~QuitSignals();

    /** "SIGINT", "SIGTERM" or "SIGHUP". */
    static const char* nameOf (int signalNumber) noexcept;

private:
    void readPipe();

    std::function<void (int)> onQuit;
    int readEnd = -1;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
} // namespace vorrels::app

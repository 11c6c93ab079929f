/*
 * Turns outside bytes and dialog texts into lines that cannot act on a terminal, and writes them
 * to a settable descriptor. escapedForTerminal splits at zero bytes and escapes each piece with
 * files::shownName. oneLine folds line breaks into spaces and hex-escapes control characters and
 * broken UTF-8. writeLineToStderr writes with SIGPIPE blocked. terminalDescriptor is the only
 * shared state and is switched by setTerminalDescriptor.
 */
#include "app/TerminalLine.h"
#include "files/NameBytes.h"

#include "files/Utf8Text.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <pthread.h>
#include <unistd.h>

namespace vorrels::app
{
namespace
{
// Atomic, because writeLineToStderr reads it and setTerminalDescriptor sets it without a lock.
std::atomic<int> terminalDescriptor { STDERR_FILENO };

void appendHex (std::string& out, unsigned char byte)
{
    char hex[5];
    // Five bytes hold a backslash, x, two hex digits and the terminator; 0x1b gives \x1b.
    std::snprintf (hex, sizeof (hex), "\\x%02x", byte);
    out += hex;
}

bool isControl (juce::uint32 c) noexcept
{
    // Works on decoded code points: C0 controls, DEL and the C1 range, so U+009B is caught even
    // though it is two bytes in UTF-8.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}
} // namespace

juce::String escapedForTerminal (const char* bytes, size_t numBytes)
{
    // A text ends at a zero byte: each is shown, and the bytes after it too.
    juce::String shown;
    for (size_t start = 0;;)
    {
        // For "a\0b" (3 bytes) this gives "a", then \x00, then start 2 finds no zero and adds "b".
        // A trailing zero adds \x00 and then an empty piece.
        const auto* zero = static_cast<const char*> (std::memchr (bytes + start, 0, numBytes - start));
        const auto end = zero != nullptr ? (size_t) (zero - bytes) : numBytes;
        shown << files::shownName (files::textOfBytes (bytes + start, end - start));
        if (zero == nullptr)
            return shown;
        shown << "\\x00";
        start = end + 1;
    }
}

juce::String oneLine (const juce::String& text)
{
    const auto raw = files::rawBytesOf (text);
    std::string out;
    bool lineBreak = false;

    for (const auto* p = raw.begin; p < raw.end;)
    {
        const auto* start = p;
        // decodeUtf8 moves p past one sequence; start keeps its first byte so that the whole
        // sequence can be copied or escaped.
        const auto c = files::decodeUtf8 (p, raw.end);

        if (c == '\n' || c == '\r')
        {
            // Breaks are only noted here; the space is added before the next character, so \r\n
            // gives one space and breaks at the end give none.
            lineBreak = true;
            continue;
        }
        // No space at the very start, and none after one that is already there.
        if (lineBreak && ! out.empty() && out.back() != ' ')
            out += ' ';
        lineBreak = false;

        if (c == files::brokenUtf8 || isControl (c))
            for (const auto* b = start; b < p; ++b)
                appendHex (out, *b);
        else
            out.append (reinterpret_cast<const char*> (start), (size_t) (p - start));
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

void writeLineToStderr (const juce::String& line)
{
    const auto text = (line + "\n").toStdString();
    const int fd = terminalDescriptor.load();

    // A terminal that went away (stderr a pipe whose reader ended) must not end the process by SIGPIPE
    // in the middle of its quit: the signal is held while writing, and one the write raised is taken.
    sigset_t pipeSignal, previous, pending;
    sigemptyset (&pipeSignal);
    sigaddset (&pipeSignal, SIGPIPE);
    // A SIGPIPE that was already pending is left for the restored mask to deliver; only one this
    // write raised is taken.
    sigpending (&pending);
    const bool pendingBefore = sigismember (&pending, SIGPIPE) == 1;
    pthread_sigmask (SIG_BLOCK, &pipeSignal, &previous);

    bool brokenPipe = false;
    for (size_t done = 0; done < text.size();)
    {
        const auto written = ::write (fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        // Reset on each attempt, so only the failure that ended the loop counts.
        brokenPipe = written < 0 && errno == EPIPE;
        if (written <= 0)
            break;
        done += (size_t) written;
    }

    if (brokenPipe && ! pendingBefore)
    {
        const struct timespec none {};
        // The zero timeout takes the pending SIGPIPE without waiting, and retries only when
        // interrupted.
        while (sigtimedwait (&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {}
    }
    pthread_sigmask (SIG_SETMASK, &previous, nullptr);
}

void setTerminalDescriptor (int fd) noexcept
{
    terminalDescriptor = fd;
}
} // namespace vorrels::app

#include "app/TerminalLine.h"

#include "files/Utf8Text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace vorrels::app
{
namespace
{
std::atomic<int> terminalDescriptor { STDERR_FILENO };

void appendHex (std::string& out, unsigned char byte)
{
    char hex[5];
    std::snprintf (hex, sizeof (hex), "\\x%02x", byte);
    out += hex;
}

bool isControl (juce::uint32 c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}
} // namespace

juce::String escapedForTerminal (const char* bytes, size_t numBytes)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const auto* start = p;
        const auto c = files::decodeUtf8 (p, end);

        if (c == files::brokenUtf8 || isControl (c))
        {
            switch (c)
            {
                case '\n': out += "\\n"; break;
                case '\t': out += "\\t"; break;
                case '\r': out += "\\r"; break;
                default:
                    for (const auto* b = start; b < p; ++b)
                        appendHex (out, *b);
                    break;
            }
        }
        else if (c == '\\')
        {
            out += "\\\\";
        }
        else
        {
            out.append (reinterpret_cast<const char*> (start), (size_t) (p - start));
        }
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

juce::String oneLine (const juce::String& text)
{
    const auto raw = files::rawBytesOf (text);
    std::string out;
    bool lineBreak = false;

    for (const auto* p = raw.begin; p < raw.end;)
    {
        const auto* start = p;
        const auto c = files::decodeUtf8 (p, raw.end);

        if (c == '\n' || c == '\r')
        {
            lineBreak = true;
            continue;
        }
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

    for (size_t done = 0; done < text.size();)
    {
        const auto written = ::write (fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += (size_t) written;
    }
}

void setTerminalDescriptor (int fd) noexcept
{
    terminalDescriptor = fd;
}
} // namespace vorrels::app

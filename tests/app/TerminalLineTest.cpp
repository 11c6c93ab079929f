// Lines for the terminal: what comes from outside is escaped, a dialog's text is joined onto one line.
#include "app/TerminalLine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <unistd.h>

using vorrels::app::escapedForTerminal;
using vorrels::app::oneLine;

namespace
{
std::string escaped (const std::string& bytes)
{
    return escapedForTerminal (bytes.data(), bytes.size()).toStdString();
}
} // namespace

TEST (TerminalLine, BytesFromOutsideAreEscapedOntoOneLine)
{
    const struct
    {
        std::string bytes, shown;
    } cases[] = {
        { ":0", ":0" },
        { "", "" },
        { ":0\nnext", ":0\\x0anext" },
        { "a\tb\rc", "a\\x09b\\x0dc" },
        { "\x1b[2J:1", "\\x1b[2J:1" },           // an escape sequence would act on the terminal
        { std::string ("a\0b", 3), "a\\x00b" }, // a zero byte inside
        { "del\x7f", "del\\x7f" },
        { "caf\xe9", "caf\\xe9" },               // Latin-1, not UTF-8
        { "\xff\xfe", "\\xff\\xfe" },
        { "\xe2\x82", "\\xe2\\x82" },            // a character cut short
        { "csi\xc2\x9b", "csi\\xc2\\x9b" },      // U+009B, a C1 control character
        { "caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac" }, // UTF-8 stays as it is
        { "back\\slash", "back\\\\slash" },      // so that an escape in the text is told from a byte
    };

    for (const auto& c : cases)
        EXPECT_EQ (escaped (c.bytes), c.shown) << "bytes: " << c.bytes;
}

TEST (TerminalLine, ADialogsTextBecomesOneLine)
{
    const struct
    {
        const char* text;
        const char* line;
    } cases[] = {
        { "One.\n\nTwo.", "One. Two." },
        { "kept as:\n/home/a/file\n\nand saved.", "kept as: /home/a/file and saved." },
        { "ends with a break\n", "ends with a break" },
        { "carriage\r\nreturn", "carriage return" },
        { "tab\tand \x1b[31mred", "tab\\x09and \\x1b[31mred" },
        { "a path\\with a backslash", "a path\\with a backslash" }, // already escaped text stays as it is
    };

    for (const auto& c : cases)
        EXPECT_EQ (oneLine (juce::String::fromUTF8 (c.text)).toStdString(), c.line) << "text: " << c.text;
}

// A line for a terminal that went away (stderr a pipe whose reader ended, at a logout) neither ends the
// process by SIGPIPE nor leaves that signal waiting for the next moment it is let through.
TEST (TerminalLine, ALineToAPipeWithNoReaderEndsNothing)
{
    int ends[2];
    ASSERT_EQ (pipe (ends), 0);
    close (ends[0]);
    vorrels::app::setTerminalDescriptor (ends[1]);
    vorrels::app::writeLineToStderr ("nobody reads this");
    vorrels::app::setTerminalDescriptor (STDERR_FILENO);
    close (ends[1]);

    sigset_t pending;
    sigpending (&pending);
    EXPECT_NE (sigismember (&pending, SIGPIPE), 1);
}

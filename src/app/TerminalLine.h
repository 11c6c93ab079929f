#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace vorrels::app
{
/**
    Lines the application prints on its terminal (stderr), where a name or a message must stay on its
    own line and no byte of it may act on the terminal (a newline, an escape sequence).
*/

/** Raw bytes from outside (an environment variable, a name, what a server sent) as text for one line,
    escaped as every name is shown (files::shownName): control characters and bytes that are not UTF-8
    as \xNN, a backslash as \\. */
juce::String escapedForTerminal (const char* bytes, size_t numBytes);

/** A dialog's text as one line: its line breaks (between paragraphs, before a path on a line of its
    own) become one space each, any other control character is shown as \xNN. */
juce::String oneLine (const juce::String& text);

/** Writes line and a newline to stderr, whole, with no stdio buffer in between. */
void writeLineToStderr (const juce::String& line);

/** Where writeLineToStderr writes: stderr itself (descriptor 2), or the descriptor that stands in for
    it while descriptor 2 is taken to read what a library prints there. */
void setTerminalDescriptor (int fd) noexcept;
} // namespace vorrels::app

#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

namespace vorrels::files
{
/**
    A name on Linux is bytes, whatever they are; juce::String is Unicode text, and JUCE reads bytes that are
    not UTF-8 wrongly (a Latin-1 "\xe9" takes the two bytes after it along). Our names still travel as
    juce::File and juce::String: each byte that is not part of valid UTF-8 is carried as the code point
    U+DC00 + byte (a lone surrogate, which valid UTF-8 never holds), so the exact bytes come back.

    Such a text is for our own file code only (UserFiles, which asks the kernel with bytesOf): JUCE's own
    file calls would ask for other bytes, and a surrogate cannot be drawn. A name is shown through shownPath
    or shownName.
*/

/** The text that carries these bytes. */
juce::String textOfBytes (const char* bytes, size_t numBytes);
juce::String textOfBytes (const std::string& bytes);
/** The bytes a text carries (its UTF-8, with each carried byte put back). */
std::string bytesOfText (const juce::String& text);

juce::File fileOfBytes (const std::string& path);
std::string bytesOf (const juce::File& file);

/** Whether a text carries bytes that are not UTF-8. */
bool carriesForeignBytes (const juce::String& text);
/** Whether a file's name as the kernel knows it is valid UTF-8, so that JUCE's own file calls reach it. */
inline bool isUtf8Path (const juce::File& file) { return ! carriesForeignBytes (file.getFullPathName()); }

/** A name as the user is shown it, on one line and unambiguous: each byte that is not UTF-8, and the
    bytes of each control character, line separator and of U+FFFE and U+FFFF, as "\xNN" (lower-case hex),
    a backslash as "\\"; the rest as it is. XML can hold the result. */
juce::String shownName (const juce::String& name);
/** The full path of file, shown as shownName shows a name. */
juce::String shownPath (const juce::File& file);

/** The user database's home of the real user, as its bytes (empty when there is no entry). */
std::string homeOfRealUser();

/** A user's name in the user database, shown as shownName shows a name; empty when there is none. */
juce::String shownUserName (uid_t user);

/** The home folder as the kernel names it: HOME's bytes when HOME is set and not empty, else the home of
    the password database's entry for the real user. (JUCE's own reading of HOME mangles bytes that are
    not UTF-8.) */
juce::File homeFolder();
} // namespace vorrels::files

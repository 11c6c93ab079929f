#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

namespace vorrels::files
{
/**
    Root started with another user's home (sudo -E, su without "-", anything that keeps HOME) would read
    that user's files as root's own, follow their links with root's rights and leave root's files in
    their home, the framework's among them (its display-scale query makes ~/.cache/dconf): such a start
    is refused before anything under the home is read or written.

    Whose the home is: the owner of the folder HOME names, as stat gives it (its links followed as the
    kernel follows them: a home that is a link is the home it leads to). Where HOME names nothing yet, the
    owner of the nearest path above it that exists: that is where anything made for the home would go,
    and its owner could put there whatever they like. Where HOME names something that is not a folder,
    its owner all the same: nothing can be made under it, and a user's file is still the user's. An empty
    HOME is "/", as the framework then takes it. Where the owner cannot be read at all (a loop of links,
    a home root may not look into), the start is refused as well: nothing says the home is root's. A home
    of root's own is refused too when the way to it passes a folder or link that root's walk (resolvePath)
    does not pass: another user's, or one that others may write to.
*/

/** The home the framework takes: HOME byte for byte when it is set, else the real user's home in the
    user database. */
std::string homeAsTheFrameworkTakesIt();

/** The line that refuses a start of effectiveUser with home, or empty when the start may go on: always
    empty for a plain user, and for root with a home of root's own. It names the owner and the way out. */
juce::String refusalOfAnotherUsersHome (const std::string& home, uid_t effectiveUser);

/** bytes as a path to show on one line: UTF-8 as it is, every control character and every byte that is
    not UTF-8 as \xNN. */
juce::String shownOnOneLine (const std::string& bytes);
} // namespace vorrels::files

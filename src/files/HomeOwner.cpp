#include "files/HomeOwner.h"
#include "files/NameBytes.h"

#include "files/UserFiles.h"
#include "files/Utf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorrels::files
{
namespace
{
/** The folder above path, as text: "/" above an absolute path's first folder, "." above a relative one. */
std::string folderAbove (std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind ('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr (0, slash);
}

} // namespace

std::string homeAsTheFrameworkTakesIt()
{
    // As juce::File::getSpecialLocation (userHomeDirectory) takes it, without its conversion to text.
    if (const char* home = std::getenv ("HOME"))
        return home;

    return homeOfRealUser();
}

juce::String refusalOfAnotherUsersHome (const std::string& home, uid_t effectiveUser)
{
    const auto shownHome = shownOnOneLine (home);

    // The framework reads "~" and "~name" as homes of their own ("~" as itself, without end), and anything
    // else relative from wherever the start is: only a full path names one home.
    if (! home.empty() && home.front() != '/')
        return "Vorrels will not start with HOME set to " + shownHome + ": it is not a full path (one that starts "
               "with /), and the framework would take it for another folder. Set HOME to your home's full path.";

    if (effectiveUser != 0)
        return {};

    auto looked = home.empty() ? std::string ("/") : home;
    struct stat info {};
    while (::stat (looked.c_str(), &info) != 0)
    {
        const auto error = errno;
        const bool atTheTop = looked == "/" || looked == ".";
        if ((error != ENOENT && error != ENOTDIR) || atTheTop)
            return "Vorrels will not run as root with HOME set to " + shownHome + ": whose home it is cannot be told ("
                   + describeError (error) + " at " + shownOnOneLine (looked) + "). Run it as the user whose home it is, "
                   "or as root with root's own home (sudo -H, su -).";
        looked = folderAbove (looked);
    }

    if (info.st_uid == 0)
    {
        // Root's own home, but the way to it must be root's alone too: whoever may rename a folder on that
        // way can put a home of their own making in its place, and the framework writes there before any
        // file of ours is checked.
        const auto way = resolvePath (fileOfBytes (looked));
        if (way.kind == RealPath::Kind::unresolvable)
            return "Vorrels will not run as root with HOME set to " + shownHome + ": " + way.problem
                   + ". Run it as root with a home that only root's own folders lead to, as root's own home (sudo -H, su -).";

        // Nor may others write where root's home is, sticky or not: what they put there root would read,
        // and the framework's own folders (~/.cache) would go inside theirs.
        if (S_ISDIR (info.st_mode) && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return "Vorrels will not run as root with HOME set to " + shownHome + ": "
                   + (looked == home ? juce::String ("it") : shownOnOneLine (looked) + " above it")
                   + " may be written by others. Run it as root with root's own home (sudo -H, su -).";
        return {};
    }

    const auto name = shownUserName (info.st_uid);
    const auto owner = name.isNotEmpty() ? name : "the user with id " + juce::String ((juce::int64) info.st_uid);
    const auto whose = looked == (home.empty() ? std::string ("/") : home)
                   ? "HOME is " + shownHome + ", which belongs to " + owner
                   : "HOME is " + shownHome + ", which does not exist, and " + shownOnOneLine (looked)
                         + " above it belongs to " + owner;
    return "Vorrels will not run as root in another user's home: " + whose + ". Run it as "
           + (name.isNotEmpty() ? name : juce::String ("that user")) + ", or as root with root's own home (sudo -H, su -).";
}

juce::String shownOnOneLine (const std::string& bytes) { return shownName (textOfBytes (bytes)); }
} // namespace vorrels::files

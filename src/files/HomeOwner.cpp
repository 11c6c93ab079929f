#include "files/HomeOwner.h"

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

juce::String ownerName (uid_t user)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer (16384);
    if (::getpwuid_r (user, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return shownOnOneLine (found->pw_name);
    return {};
}
} // namespace

std::string homeAsTheFrameworkTakesIt()
{
    // As juce::File::getSpecialLocation (userHomeDirectory) takes it, without its conversion to text.
    if (const char* home = std::getenv ("HOME"))
        return home;

    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer (16384);
    if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_dir;
    return {};
}

juce::String refusalOfAnotherUsersHome (const std::string& home, uid_t effectiveUser)
{
    if (effectiveUser != 0)
        return {};

    const auto shownHome = shownOnOneLine (home);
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
        return {};

    const auto name = ownerName (info.st_uid);
    const auto owner = name.isNotEmpty() ? name : "the user with id " + juce::String ((juce::int64) info.st_uid);
    const auto whose = looked == (home.empty() ? std::string ("/") : home)
                   ? "HOME is " + shownHome + ", which belongs to " + owner
                   : "HOME is " + shownHome + ", which does not exist, and " + shownOnOneLine (looked)
                         + " above it belongs to " + owner;
    return "Vorrels will not run as root in another user's home: " + whose + ". Run it as "
           + (name.isNotEmpty() ? name : juce::String ("that user")) + ", or as root with root's own home (sudo -H, su -).";
}

juce::String shownOnOneLine (const std::string& bytes)
{
    juce::String shown;
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const auto* end = p + bytes.size();
    while (p < end)
    {
        const auto* start = p;
        const auto c = decodeUtf8 (p, end);
        if (c == brokenUtf8 || c < 0x20 || c == 0x7f)
        {
            for (; start < p; ++start)
                shown << "\\x" << juce::String::toHexString ((int) *start).paddedLeft ('0', 2);
            continue;
        }
        shown += juce::String::fromUTF8 (reinterpret_cast<const char*> (start), (int) (p - start));
    }
    return shown;
}
} // namespace vorrels::files

/*
 * Checks how a start as root judges whose home HOME names, and which home string that judgement
 * starts from. The first test, run only as root, builds folders, files and links under one scoped
 * folder, giving them to root, to the system user nobody or to a uid with no name, with various
 * write bits. It then compares refusalOfAnotherUsersHome's line for each HOME and uid against the
 * exact expected text, where an empty line means no refusal. The second test sets, empties and
 * unsets HOME and checks that homeAsTheFrameworkTakesIt agrees with JUCE's userHomeDirectory each
 * time.
 */
#include "files/HomeOwner.h"
#include "support/ScopedFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string pathOf (const juce::File& f) { return f.getFullPathName().toStdString(); }

// Whose a home is, as root's start judges it before anything under it is touched: the owner of what HOME
// names (links followed), else of the nearest folder above it that exists; a plain user is never refused.
TEST (HomeOwner, RootIsRefusedAnotherUsersHomeWithOneLineNamingTheUserAndTheWayOut)
{
    // Giving folders to other users with chown needs the effective uid to be 0, so any other run
    // skips rather than fails.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user (CI runs as root)";

    // nobody supplies an owner that has a name; 12345 must have no passwd entry, so the "user with
    // id 12345" case can only pass where that uid is unused.
    const auto* nobody = getpwnam ("nobody");
    ASSERT_NE (nobody, nullptr) << "the system user nobody exists on Debian";
    const uid_t named = nobody->pw_uid, unnamed = 12345;
    ASSERT_EQ (getpwuid (unnamed), nullptr);

    vorrels::test::ScopedFolder scope ("homes");
    // Makes a 0755 folder under the scoped folder and gives it to owner as both user and group. It
    // uses EXPECT, not ASSERT, because gtest's ASSERT macros only compile in functions that return
    // void, and this lambda returns the path.
    const auto folder = [&] (const std::string& name, uid_t owner)
    {
        const auto f = pathOf (scope.folder) + "/" + name; // any bytes: not through juce::String
        EXPECT_EQ (mkdir (f.c_str(), 0755), 0);
        EXPECT_EQ (chown (f.c_str(), owner, owner), 0);
        return f;
    };
    const auto nobodys = folder ("nobody", named);
    const auto unnamedUsers = folder ("unnamed", unnamed);
    const auto roots = folder ("root", 0);
    // The name holds a raw 0xe9 and a newline, so the expected line must show them escaped as \xe9
    // and \x0a.
    const auto oddName = folder ("caf\xe9\nhome", named);
    ASSERT_EQ (symlink (nobodys.c_str(), (pathOf (scope.folder) + "/link-to-nobody").c_str()), 0);
    // The link's relative target "loop" is the link itself, so following it can never end; that is
    // the looping-links case.
    ASSERT_EQ (symlink ("loop", (pathOf (scope.folder) + "/loop").c_str()), 0);
    // Made by root, so it is root's own, yet the way to it runs through nobody's folder.
    const auto rootsInNobodys = nobodys + "/roots-home";
    ASSERT_EQ (mkdir (rootsInNobodys.c_str(), 0755), 0);
    // Root's own but mode 0777: anyone may write to the folder above rootsInOpen.
    const auto open = folder ("open", 0);
    ASSERT_EQ (chmod (open.c_str(), 0777), 0);
    const auto rootsInOpen = open + "/roots-home";
    ASSERT_EQ (mkdir (rootsInOpen.c_str(), 0755), 0);
    // 01777 adds the sticky bit, which still leaves the folder writable by others and draws its
    // own shorter message.
    const auto sticky = folder ("sticky", 0);
    ASSERT_EQ (chmod (sticky.c_str(), 01777), 0);
    // 0775 lets only the group write; this is used only with uid 1000, a plain user, who is never
    // refused.
    const auto groupWritable = folder ("group", 0);
    ASSERT_EQ (chmod (groupWritable.c_str(), 0775), 0);
    // Created by root through JUCE, then given to nobody, so both a file in place of the home and
    // a path below a file are covered.
    const auto usersFile = nobodys + "/file";
    ASSERT_TRUE (juce::File (usersFile).replaceWithText ("x"));
    ASSERT_EQ (chown (usersFile.c_str(), named, named), 0);

    // Shared pieces of the expected lines; each case joins them with its own path and owner.
    const auto way = juce::String (", or as root with root's own home (sudo -H, su -).");
    const auto another = juce::String ("Vorrels will not run as root in another user's home: HOME is ");
    const auto notThrough = juce::String ("Vorrels will not run as root with HOME set to ");
    const auto rule = juce::String (", and Vorrels run as root goes only through folders and links that are root's own and "
                                    "that no one else may write to. Run it as root with a home that only root's own "
                                    "folders lead to, as root's own home (sudo -H, su -).");
    // An empty line means no refusal is expected for that HOME and uid.
    const struct { const char* what; std::string home; uid_t user; juce::String line; } cases[] = {
        { "a plain user in another user's home", nobodys, 1000, {} },
        { "root in its own folder", roots, 0, {} },
        { "an empty HOME: the root folder", "", 0, {} },
        { "a missing home in a folder of root's", roots + "/missing/deeper", 0, {} },
        { "root's own home in a user's folder", rootsInNobodys, 0,
          notThrough + juce::String (rootsInNobodys) + ": the folder " + juce::String (nobodys) + " belongs to the user nobody" + rule },
        { "root's own home in a folder anyone may write to", rootsInOpen, 0,
          notThrough + juce::String (rootsInOpen) + ": the folder " + juce::String (open) + " may be written by everyone" + rule },
        { "a missing home in a folder anyone may write to", rootsInOpen + "/missing", 0,
          notThrough + juce::String (rootsInOpen) + "/missing: the folder " + juce::String (open) + " may be written by everyone" + rule },
        { "root's own home that others may write to, sticky", sticky, 0,
          notThrough + juce::String (sticky) + ": it may be written by others. Run it as root with root's own home (sudo -H, su -)." },
        { "a missing home in a sticky folder others may write to", sticky + "/missing", 0,
          notThrough + juce::String (sticky) + "/missing: " + juce::String (sticky)
              + " above it may be written by others. Run it as root with root's own home (sudo -H, su -)." },
        { "a plain user with a home in a folder of their group's", groupWritable, 1000, {} },
        { "a home given as ~name", "~nobody", 1000,
          "Vorrels will not start with HOME set to ~nobody: it is not a full path (one that starts with /), and the "
          "framework would take it for another folder. Set HOME to your home's full path." },
        { "a home given as ~, as root", "~", 0,
          "Vorrels will not start with HOME set to ~: it is not a full path (one that starts with /), and the "
          "framework would take it for another folder. Set HOME to your home's full path." },
        { "a relative home", "home/me", 1000,
          "Vorrels will not start with HOME set to home/me: it is not a full path (one that starts with /), and the "
          "framework would take it for another folder. Set HOME to your home's full path." },
        { "a user's home", nobodys, 0, another + juce::String (nobodys) + ", which belongs to nobody. Run it as nobody" + way },
        { "a user's home, with a slash at the end", nobodys + "/", 0,
          another + juce::String (nobodys) + "/, which belongs to nobody. Run it as nobody" + way },
        { "a home of a user with no name", unnamedUsers, 0,
          another + juce::String (unnamedUsers) + ", which belongs to the user with id 12345. Run it as that user" + way },
        { "a link to a user's home", pathOf (scope.folder) + "/link-to-nobody", 0,
          another + juce::String (pathOf (scope.folder)) + "/link-to-nobody, which belongs to nobody. Run it as nobody" + way },
        { "a missing home in a user's folder", nobodys + "/missing/deeper", 0,
          another + juce::String (nobodys) + "/missing/deeper, which does not exist, and " + juce::String (nobodys)
              + " above it belongs to nobody. Run it as nobody" + way },
        { "a user's file in place of the home", usersFile, 0,
          another + juce::String (usersFile) + ", which belongs to nobody. Run it as nobody" + way },
        { "a home below a user's file", usersFile + "/below", 0,
          another + juce::String (usersFile) + "/below, which does not exist, and " + juce::String (usersFile)
              + " above it belongs to nobody. Run it as nobody" + way },
        { "a home whose name holds a newline and a byte that is not UTF-8", oddName, 0,
          another + juce::String (pathOf (scope.folder)) + "/caf\\xe9\\x0ahome, which belongs to nobody. Run it as nobody" + way },
        { "a home whose links loop", pathOf (scope.folder) + "/loop", 0,
          "Vorrels will not run as root with HOME set to " + juce::String (pathOf (scope.folder))
              + "/loop: whose home it is cannot be told (its links lead round in a loop at " + juce::String (pathOf (scope.folder))
              + "/loop). Run it as the user whose home it is" + way },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Beyond exact text, every line is checked to hold no CR or LF, so even the name holding a
        // newline yields a single line.
        const auto line = vorrels::files::refusalOfAnotherUsersHome (c.home, c.user);
        EXPECT_EQ (line, c.line);
        EXPECT_FALSE (line.containsAnyOf ("\n\r"));
    }
}

// The home is the one JUCE takes: HOME byte for byte while it is set (empty too), else the user database's.
TEST (HomeOwner, TheHomeIsTheOneTheFrameworkTakes)
{
    // The value is copied at once because setenv may invalidate the pointer getenv returned.
    const auto* saved = std::getenv ("HOME");
    const std::string kept = saved != nullptr ? saved : "";

    setenv ("HOME", "/somewhere/caf\xe9", 1);
    EXPECT_EQ (vorrels::files::homeAsTheFrameworkTakesIt(), "/somewhere/caf\xe9");
    // An empty HOME still counts as set: both the helper and JUCE give an empty path, not the
    // database's home.
    setenv ("HOME", "", 1);
    EXPECT_EQ (vorrels::files::homeAsTheFrameworkTakesIt(), "");
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(), "");
    // With HOME unset, both fall back to the passwd entry of the real uid.
    unsetenv ("HOME");
    const auto* entry = getpwuid (getuid());
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (vorrels::files::homeAsTheFrameworkTakesIt(), entry->pw_dir);
    EXPECT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName(), juce::String (entry->pw_dir));

    // If HOME was unset at the start it stays unset, since unsetenv already ran above.
    if (saved != nullptr)
        setenv ("HOME", kept.c_str(), 1);
}
} // namespace

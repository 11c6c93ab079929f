#include "files/UserFiles.h"
#include "support/FailingWrites.h"
#include "support/ScopedFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utime.h>

#include <thread>
#include <vector>
#include <map>
#include <string>

namespace
{
juce::String bigText (int bytes)
{
    return juce::String::repeatedString ("0123456789abcdef", bytes / 16);
}

/** Everything in the folder but the target: a failed or finished save leaves no temporary file. */
juce::StringArray strayFiles (const juce::File& target)
{
    juce::StringArray names;
    for (const auto& f : target.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f != target)
            names.add (f.getFileName());
    return names;
}

TEST (SafeFileWrite, ReplacesTheTargetWithExactlyTheBytesGiven)
{
    vorrels::test::ScopedFolder scope ("save");
    const auto target = scope.folder.getChildFile ("preset.xml");

    ASSERT_TRUE (vorrels::files::replaceFileSafely (target, juce::String ("first")).wasOk());
    const auto text = bigText (100000) + juce::String::fromUTF8 ("\xE2\x80\xA2");
    const auto result = vorrels::files::replaceFileSafely (target, text);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (target.loadFileAsString(), text);
    EXPECT_EQ (target.getSize(), (juce::int64) text.getNumBytesAsUTF8());
    EXPECT_TRUE (strayFiles (target).isEmpty()) << strayFiles (target).joinIntoString (", ");
}

TEST (SafeFileWrite, RefusesTargetsThatCannotBeWritten)
{
    vorrels::test::ScopedFolder scope ("save");
    const struct { const char* what; juce::File target; juce::String message; } cases[] = {
        { "missing folder", scope.folder.getChildFile ("none/preset.xml"),
          "Could not save \"preset.xml\": the folder " + scope.folder.getChildFile ("none").getFullPathName() + " does not exist." },
        { "a folder", scope.folder, "Could not save" },
        { "a file in place of its folder", scope.folder.getChildFile ("file/preset.xml"),
          "Could not save \"preset.xml\": there is a file where its folder should be (" },
        { "no name", juce::File(), "Could not save" },
    };

    ASSERT_TRUE (scope.folder.getChildFile ("file").replaceWithText ("x"));
    for (const auto& c : cases)
    {
        const auto result = vorrels::files::replaceFileSafely (c.target, juce::String ("text"));
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.message)) << c.what << ": " << result.getErrorMessage();
    }
    EXPECT_TRUE (scope.folder.isDirectory());
}

// A write that the system cuts off part-way (a file size limit, as a full disk would): the old file
// stays whole and the failure is reported.
TEST (SafeFileWrite, AWriteCutOffPartWayKeepsTheOldFile)
{
    vorrels::test::ScopedFolder scope ("save");
    const auto target = scope.folder.getChildFile ("preset.xml");
    const auto good = bigText (3000);
    ASSERT_TRUE (vorrels::files::replaceFileSafely (target, good).wasOk());

    const auto result = [&]
    {
        const vorrels::test::ScopedFileSizeLimit limit (4096);
        EXPECT_TRUE (limit.isActive());
        return vorrels::files::replaceFileSafely (target, bigText (65536));
    }();

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Could not save \"preset.xml\": the disk is full.");
    EXPECT_EQ (target.loadFileAsString(), good);
    EXPECT_TRUE (strayFiles (target).isEmpty()) << strayFiles (target).joinIntoString (", ");
}

// A real nearly full file system (a tmpfs: root alone can mount one).
TEST (SafeFileWrite, ANearlyFullDiskKeepsTheOldFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: only root can mount the tmpfs";
    vorrels::test::ScopedFolder scope ("save");
    vorrels::test::ScopedTmpfs tmpfs (scope.folder);
    ASSERT_TRUE (tmpfs.isMounted()) << "root could not mount a tmpfs here";

    const auto target = scope.folder.getChildFile ("preset.xml");
    const auto good = bigText (8192);
    const auto saved = vorrels::files::replaceFileSafely (target, good);

    vorrels::test::fillVolume (scope.folder, 12 * 1024); // all but a few KiB

    const auto result = vorrels::files::replaceFileSafely (target, bigText (32768));
    const auto kept = target.loadFileAsString();
    auto stray = strayFiles (target);
    stray.removeString ("filler");

    ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Could not save \"preset.xml\": the disk is full.");
    EXPECT_EQ (kept, good);
    EXPECT_TRUE (stray.isEmpty()) << stray.joinIntoString (", ");
}
// Dotfiles kept in another folder: the file the links lead to is replaced, the links stay links, and
// the temporary file is made beside the real file (the same file system, so the rename is atomic).
TEST (SafeFileWrite, WritesThroughSymbolicLinks)
{
    vorrels::test::ScopedFolder scope ("save");
    const auto dotfiles = scope.folder.getChildFile ("dotfiles");
    const auto config = scope.folder.getChildFile ("config");
    ASSERT_TRUE (dotfiles.createDirectory().wasOk() && config.createDirectory().wasOk());
    const auto real = dotfiles.getChildFile ("Vorrels.settings");
    ASSERT_TRUE (real.replaceWithText ("old"));

    const struct { const char* what; juce::String linkText; juce::File link; } cases[] = {
        { "absolute", real.getFullPathName(), config.getChildFile ("absolute.settings") },
        { "relative", "../dotfiles/Vorrels.settings", config.getChildFile ("relative.settings") },
        { "to a link", config.getChildFile ("absolute.settings").getFullPathName(), config.getChildFile ("chain.settings") },
    };

    for (const auto& c : cases)
    {
        ASSERT_EQ (symlink (c.linkText.toRawUTF8(), c.link.getFullPathName().toRawUTF8()), 0) << c.what;
        const auto text = juce::String ("through ") + c.what;
        const auto result = vorrels::files::replaceFileSafely (c.link, text);
        ASSERT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
        EXPECT_TRUE (c.link.isSymbolicLink()) << c.what;
        EXPECT_EQ (real.loadFileAsString(), text) << c.what;
        EXPECT_EQ (strayFiles (real).size(), 0) << c.what << ": " << strayFiles (real).joinIntoString (", ");
    }

    // A link to a file not made yet makes it there.
    const auto dangling = config.getChildFile ("new.settings");
    ASSERT_EQ (symlink ("../dotfiles/new.settings", dangling.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (vorrels::files::replaceFileSafely (dangling, juce::String ("new")).wasOk());
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_EQ (dotfiles.getChildFile ("new.settings").loadFileAsString(), "new");
}

std::string octal (mode_t mode)
{
    char text[8];
    std::snprintf (text, sizeof (text), "%04o", (unsigned) mode);
    return text;
}

/** What stands at a name: which file (device and inode), its mode and size; equal only when nothing
    replaced, moved or changed it. */
std::string identityOf (const juce::File& file)
{
    struct stat info {};
    if (lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return "nothing";
    return std::to_string (info.st_dev) + ":" + std::to_string (info.st_ino) + " mode " + std::to_string (info.st_mode)
           + " size " + std::to_string (info.st_size);
}

// "Read-only" is a file its owner cannot write, whatever its other bits: never replaced, never moved aside,
// not even by root, who could. The same for any user: renaming in one's own folder needs no permission on
// the file itself.
TEST (SafeFileWrite, AFileItsOwnerCannotWriteIsNeitherReplacedNorMovedAside)
{
    for (const mode_t mode : { 0000u, 0100u, 0200u, 0400u, 0444u, 0500u, 0555u, 0577u, 0600u, 0640u, 0700u })
    {
        const bool readOnly = (mode & S_IWUSR) == 0;
        SCOPED_TRACE (octal (mode) + (readOnly ? " (read-only)" : ""));
        vorrels::test::ScopedFolder scope ("readonly");
        const auto target = scope.folder.getChildFile ("Vorrels.settings");
        ASSERT_TRUE (target.replaceWithText ("old"));
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), mode), 0);
        const auto before = identityOf (target);

        EXPECT_EQ (vorrels::files::resolvePath (target).isReadOnly(), readOnly);

        const auto replaced = vorrels::files::replaceFileSafely (target, juce::String ("new"));
        EXPECT_EQ (replaced.failed(), readOnly) << replaced.getErrorMessage();
        if (readOnly)
        {
            EXPECT_EQ (replaced.getErrorMessage(), "Could not save \"Vorrels.settings\": " + target.getFullPathName()
                                                       + " is read-only, so it is left as it is.");
            EXPECT_EQ (identityOf (target), before);
        }

        juce::File movedTo;
        const auto moved = vorrels::files::moveAside (vorrels::files::resolvePath (target), "damaged", movedTo);
        EXPECT_EQ (moved.failed(), readOnly) << moved.getErrorMessage();
        if (readOnly)
        {
            EXPECT_EQ (moved.getErrorMessage(), "it is read-only");
            EXPECT_EQ (identityOf (target), before);
            EXPECT_TRUE (strayFiles (target).isEmpty()) << strayFiles (target).joinIntoString (", ");
        }
        else
        {
            EXPECT_FALSE (target.exists());
            EXPECT_TRUE (movedTo.existsAsFile());
        }
    }

    // Made read-only after it was resolved (a caller's RealPath is older than the file): still refused.
    vorrels::test::ScopedFolder scope ("readonly");
    const auto target = scope.folder.getChildFile ("Vorrels.settings");
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto resolvedWhileWritable = vorrels::files::resolvePath (target);
    ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    const auto before = identityOf (target);
    juce::File movedTo;
    EXPECT_TRUE (vorrels::files::moveAside (resolvedWhileWritable, "damaged", movedTo).failed());
    EXPECT_EQ (identityOf (target), before);
}

// A new file made as a copy of another (the last good copy of the settings, or the file put back from it)
// takes the copied file's permissions for others, and is always readable and writable by its owner: a
// copy of a 0200 or 0000 file is not one its owner can never read or replace.
TEST (SafeFileWrite, ACopyTakesTheModeOfItsFileAndIsAlwaysItsOwners)
{
    const struct { mode_t of; mode_t copy; } cases[] = {
        { 0000u, 0600u }, { 0200u, 0600u }, { 0400u, 0600u }, { 0100u, 0700u }, { 0640u, 0640u }, { 0444u, 0644u }, { 0604u, 0604u },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (octal (c.of));
        vorrels::test::ScopedFolder scope ("copy");
        const auto original = scope.folder.getChildFile ("Vorrels.settings");
        const auto copy = scope.folder.getChildFile ("Vorrels.settings.backup");
        ASSERT_TRUE (original.replaceWithText ("settings"));
        ASSERT_EQ (chmod (original.getFullPathName().toRawUTF8(), c.of), 0);

        ASSERT_TRUE (vorrels::files::replaceFileSafely (copy, "settings", 8, original).wasOk());
        struct stat info {};
        ASSERT_EQ (stat (copy.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, c.copy);
    }
}

// A folder on the way that is a link to nothing (a ~/.config whose target is gone) is no folder "not made
// yet": nothing can be made there, and the name says which link leads where.
TEST (SafeFileWrite, AFolderThatIsALinkToNothingIsNamedNotMade)
{
    vorrels::test::ScopedFolder scope ("dangling");
    const auto home = scope.folder;
    const auto config = home.getChildFile ("config");
    const auto gone = home.getChildFile ("gone");
    const struct { const char* what; juce::String linkText; juce::File missing; juce::File named; } cases[] = {
        { "relative", "gone", gone, gone },
        { "absolute", gone.getFullPathName(), gone, gone },
        { "into a missing folder", "gone/deeper/config", gone, gone.getChildFile ("deeper/config") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_EQ (symlink (c.linkText.toRawUTF8(), config.getFullPathName().toRawUTF8()), 0);
        for (const auto& target : { config.getChildFile ("Vorrels.settings"), config.getChildFile ("Vorrels/User/a.xml") })
        {
            const auto path = vorrels::files::resolvePath (target);
            EXPECT_EQ (path.kind, vorrels::files::RealPath::Kind::unresolvable);
            EXPECT_EQ (path.problem, "the folder " + config.getFullPathName() + " is a link to " + c.named.getFullPathName()
                                         + ", which does not exist");

            const auto saved = vorrels::files::replaceFileSafely (target, juce::String ("x"));
            EXPECT_TRUE (saved.failed());
            EXPECT_TRUE (saved.getErrorMessage().contains (path.problem)) << saved.getErrorMessage();
            EXPECT_FALSE (c.missing.exists());
            EXPECT_TRUE (config.isSymbolicLink());
        }
        ASSERT_TRUE (config.deleteFile());
    }

    // A folder truly not made yet is no problem: a first save makes it.
    const auto notYet = vorrels::files::resolvePath (config.getChildFile ("Vorrels.settings"));
    EXPECT_EQ (notYet.kind, vorrels::files::RealPath::Kind::missing);
    EXPECT_TRUE (notYet.problem.isEmpty()) << notYet.problem;
}

TEST (SafeFileWrite, OnlyOurOwnLeftoverTemporaryFilesAreRemoved)
{
    const struct { const char* name; const char* target; bool ours; } names[] = {
        { ".Vorrels_tempa1B2c3.settings", "Vorrels.settings", true },
        { ".Vorrels.settings_tempZZ99zz.backup", "Vorrels.settings.backup", true },
        { ".Bass one_temp000000.xml", "*.xml", true },
        { ".Vorrels_tempa1B2c3.settings", "Other.settings", false },
        { "Vorrels_tempa1B2c3.settings", "Vorrels.settings", false }, // not hidden
        { ".Vorrels_tempa1B2c.settings", "Vorrels.settings", false }, // five characters
        { ".Vorrels_tempa1B2c3d.settings", "Vorrels.settings", false },
        { ".Vorrels_tempa1-2c3.settings", "Vorrels.settings", false },
        { ".Vorrels_tempa1B2c3.settings.bak", "Vorrels.settings", false },
        { ".Bass_tempa1B2c3.txt", "*.xml", false },
        { "._tempa1B2c3.xml", "*.xml", false },
    };
    for (const auto& n : names)
        EXPECT_EQ (vorrels::files::isTemporaryFileName (n.name, n.target), n.ours) << n.name << " for " << n.target;

    vorrels::test::ScopedFolder scope ("save");
    const auto target = scope.folder.getChildFile ("Vorrels.settings");
    ASSERT_TRUE (vorrels::files::replaceFileSafely (target, juce::String ("kept")).wasOk());
    for (const auto* name : { ".Vorrels_tempa1B2c3.settings", ".Vorrels_tempQQQQQQ.settings", ".Other_tempa1B2c3.settings",
                              ".Vorrels_temp12.settings" })
        ASSERT_TRUE (scope.folder.getChildFile (name).replaceWithText ("left"));
    ASSERT_TRUE (scope.folder.getChildFile (".Vorrels_tempfolder.settings").createDirectory().wasOk());
    ASSERT_EQ (symlink (target.getFullPathName().toRawUTF8(),
                        scope.folder.getChildFile (".Vorrels_templinks.settings").getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ (vorrels::files::removeLeftoverTemporaryFiles (scope.folder, "Vorrels.settings"), 2);
    auto left = strayFiles (target);
    left.sort (false);
    EXPECT_EQ (left.joinIntoString (" "), ".Other_tempa1B2c3.settings .Vorrels_temp12.settings .Vorrels_tempfolder.settings "
                                          ".Vorrels_templinks.settings");
    EXPECT_EQ (target.loadFileAsString(), "kept");
}

// Only regular files are swept: a pipe or a socket named as a leftover of ours is left as it is.
TEST (SafeFileWrite, ALeftoverThatIsNotARegularFileIsLeftAsItIs)
{
    vorrels::test::ScopedFolder scope ("sweep");
    const auto pipe = scope.folder.getChildFile (".Vorrels_temppipe12.settings");
    const auto socketFile = scope.folder.getChildFile (".Vorrels_tempsock12.settings");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    const int listener = socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT (socketFile.getFullPathName().getNumBytesAsUTF8(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketFile.getFullPathName().toRawUTF8());
    ASSERT_EQ (bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    EXPECT_EQ (vorrels::files::removeLeftoverTemporaryFiles (scope.folder, "Vorrels.settings"), 0);
    struct stat info {};
    EXPECT_TRUE (lstat (pipe.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
    EXPECT_TRUE (lstat (socketFile.getFullPathName().toRawUTF8(), &info) == 0 && S_ISSOCK (info.st_mode));
    close (listener);
}

// A pipe put in place of the file while its new bytes are being written is never renamed over.
TEST (SafeFileWrite, SomethingThatTakesTheFilesPlaceDuringASaveIsLeftAsItIs)
{
    vorrels::test::ScopedFolder scope ("swap");
    const auto target = scope.folder.getChildFile ("Vorrels.settings");
    ASSERT_TRUE (target.replaceWithText ("old"));

    // Large enough that the write, its flush and its read-back outlast the swap by far.
    const std::vector<char> bytes (64 * 1024 * 1024, 'x');
    juce::Result result = juce::Result::ok();
    std::thread save ([&] { result = vorrels::files::replaceFileSafely (target, bytes.data(), bytes.size()); });

    // Waits for the save's temporary file, then puts a pipe where the file was.
    bool swapped = false;
    while (! swapped)
    {
        const bool writing = ! scope.folder.findChildFiles (juce::File::findFiles, false, ".Vorrels_temp*").isEmpty();
        if (writing)
        {
            ASSERT_EQ (unlink (target.getFullPathName().toRawUTF8()), 0);
            ASSERT_EQ (mkfifo (target.getFullPathName().toRawUTF8(), 0600), 0);
            swapped = true;
        }
        else
        {
            std::this_thread::yield();
        }
    }
    save.join();

    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("something other than a file took its place"))
        << result.getErrorMessage();
    struct stat info {};
    EXPECT_TRUE (lstat (target.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode));
    EXPECT_EQ (strayFiles (target).size(), 0) << strayFiles (target).joinIntoString (" ");
}

// Inside a folder means below it, not a name that begins with the folder's name.
TEST (SafeFileWrite, LiesInsideOnlyBelowTheFolder)
{
    vorrels::test::ScopedFolder scope ("inside");
    const auto user = scope.folder.getChildFile ("User");
    for (const auto* folder : { "User", "User/Bass", "User2", "Use" })
        ASSERT_TRUE (scope.folder.getChildFile (folder).createDirectory().wasOk());
    const auto linked = scope.folder.getChildFile ("UserLink");
    ASSERT_EQ (symlink (user.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);

    const struct { const char* file; bool inside; } cases[] = {
        { "User/a.xml", true },
        { "User/Bass/a.xml", true },
        { "UserLink/a.xml", true },
        { "User2/a.xml", false },
        { "User2", false },
        { "Use/a.xml", false },
        { "User", false },
        { "a.xml", false },
    };
    for (const auto& c : cases)
    {
        const auto path = vorrels::files::resolvePath (scope.folder.getChildFile (c.file));
        EXPECT_EQ (vorrels::files::liesInside (path, user), c.inside) << c.file;
        EXPECT_EQ (vorrels::files::liesInside (path, linked), c.inside) << c.file << " through a linked folder";
    }
}

// Each kind of thing a name can lead to is named as it is, and a save over anything but a regular file
// is refused with the thing left as it is.
TEST (SafeFileWrite, EachKindOfThingIsNamedAndOnlyAFileIsWritten)
{
    using Kind = vorrels::files::RealPath::Kind;
    vorrels::test::ScopedFolder scope ("kinds");
    const auto at = [&scope] (const char* name) { return scope.folder.getChildFile (name); };
    ASSERT_TRUE (at ("file").replaceWithText ("kept"));
    ASSERT_TRUE (at ("folder").createDirectory().wasOk());
    ASSERT_EQ (mkfifo (at ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    const int listener = socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strcpy (address.sun_path, at ("socket").getFullPathName().toRawUTF8());
    ASSERT_EQ (bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);

    const struct { juce::File file; Kind kind; const char* refusal; } cases[] = {
        { at ("file"), Kind::regularFile, nullptr },
        { at ("nothing"), Kind::missing, nullptr },
        { at ("folder"), Kind::folder, "there is a folder where the file should be" },
        { at ("pipe"), Kind::pipe, "there is a pipe where the file should be" },
        { at ("socket"), Kind::socket, "there is a socket where the file should be" },
        { juce::File ("/dev/null"), Kind::nullDevice, "there is a device where the file should be" },
        { juce::File ("/dev/zero"), Kind::device, "there is a device where the file should be" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        EXPECT_EQ (vorrels::files::resolvePath (c.file).kind, c.kind);
        if (c.refusal == nullptr)
            continue;
        struct stat before {}, after {};
        ASSERT_EQ (lstat (c.file.getFullPathName().toRawUTF8(), &before), 0);
        const auto result = vorrels::files::replaceFileSafely (c.file, juce::String ("new"));
        EXPECT_TRUE (result.getErrorMessage().contains (c.refusal)) << result.getErrorMessage();
        ASSERT_EQ (lstat (c.file.getFullPathName().toRawUTF8(), &after), 0);
        EXPECT_EQ (after.st_ino, before.st_ino);
        EXPECT_EQ (after.st_mode, before.st_mode);
    }
    EXPECT_EQ (at ("file").loadFileAsString(), "kept");
    close (listener);
}

// Root can write anywhere: another user's file must still be left as it is, whatever its mode.
TEST (SafeFileWrite, AnotherUsersFileIsNeitherReplacedNorMovedAside)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user"; // CI runs the tests as root

    vorrels::test::ScopedFolder scope ("owner");
    const auto target = scope.folder.getChildFile ("Vorrels.settings");
    ASSERT_TRUE (target.replaceWithText ("theirs"));
    ASSERT_EQ (chown (target.getFullPathName().toRawUTF8(), 65534, 65534), 0);

    const auto written = vorrels::files::replaceFileSafely (target, juce::String ("ours"));
    EXPECT_TRUE (written.getErrorMessage().contains ("belongs to another user")) << written.getErrorMessage();
    juce::File movedTo;
    const auto moved = vorrels::files::moveAside (vorrels::files::resolvePath (target), "damaged", movedTo);
    EXPECT_TRUE (moved.getErrorMessage().contains ("belongs to another user")) << moved.getErrorMessage();

    // Given away after it was resolved: the rule is asked again as the file stands.
    const auto other = scope.folder.getChildFile ("Other.settings");
    ASSERT_TRUE (other.replaceWithText ("mine, then theirs"));
    const auto resolvedWhileOurs = vorrels::files::resolvePath (other);
    ASSERT_EQ (chown (other.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    EXPECT_TRUE (vorrels::files::moveAside (resolvedWhileOurs, "damaged", movedTo).failed());

    EXPECT_EQ (target.loadFileAsString(), "theirs");
    EXPECT_EQ (other.loadFileAsString(), "mine, then theirs");
    struct stat info {};
    ASSERT_EQ (stat (target.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_uid, 65534u);
    EXPECT_EQ (strayFiles (target).joinIntoString (" "), "Other.settings");
}

// A file moved or copied aside never takes the place of anything already there.
TEST (SafeFileWrite, WhatIsSetAsideNeverReplacesAnything)
{
    vorrels::test::ScopedFolder scope ("aside");
    const auto target = scope.folder.getChildFile ("Vorrels.settings");

    // Earlier files under the names of this second and the next few, whichever the clock gives.
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> earlier;
    for (int s = -1; s < 5; ++s)
        for (const auto* word : { "damaged", "unreadable" })
        {
            const auto name = target.getFileName() + "." + word + "-"
                              + (now + juce::RelativeTime::seconds (s)).formatted ("%Y-%m-%d-%H%M%S");
            earlier.add (scope.folder.getChildFile (name));
            ASSERT_TRUE (earlier.getLast().replaceWithText ("earlier " + juce::String (earlier.size())));
        }

    ASSERT_TRUE (target.replaceWithText ("moved"));
    juce::File movedTo;
    const auto moved = vorrels::files::moveAside (vorrels::files::resolvePath (target), "damaged", movedTo);
    ASSERT_TRUE (moved.wasOk()) << moved.getErrorMessage();
    EXPECT_FALSE (target.exists());
    EXPECT_EQ (movedTo.loadFileAsString(), "moved");

    ASSERT_TRUE (target.replaceWithText ("copied"));
    juce::File keptAs;
    juce::MemoryBlock bytes ("copy", 4);
    const auto kept = vorrels::files::keepCopyAside (vorrels::files::resolvePath (target), "unreadable", bytes, keptAs);
    ASSERT_TRUE (kept.wasOk()) << kept.getErrorMessage();
    EXPECT_EQ (keptAs.loadFileAsString(), "copy");
    EXPECT_EQ (target.loadFileAsString(), "copied");

    for (int i = 0; i < earlier.size(); ++i)
        EXPECT_EQ (earlier[i].loadFileAsString(), "earlier " + juce::String (i + 1)) << earlier[i].getFileName();
}

// A save in progress holds its temporary file: sweeps all through it (other copies starting) never take
// the file being written. One may take a new file before the save has locked it; the save then makes
// another, so only the save's result and the file it leaves tell.
TEST (SafeFileWrite, SweepsDuringASaveLeaveItsTemporaryFile)
{
    vorrels::test::ScopedFolder scope ("live");
    const auto target = scope.folder.getChildFile ("Vorrels.settings");
    const std::vector<char> bytes (64 * 1024 * 1024, 'y');
    juce::Result result = juce::Result::ok();
    std::atomic<bool> saved { false };
    std::thread save ([&]
    {
        result = vorrels::files::replaceFileSafely (target, bytes.data(), bytes.size());
        saved = true;
    });

    bool sweptBesideOne = false;
    while (! saved)
    {
        if (scope.folder.findChildFiles (juce::File::findFiles, false, ".Vorrels_temp*").isEmpty())
        {
            std::this_thread::yield();
            continue;
        }
        sweptBesideOne = true;
        vorrels::files::removeLeftoverTemporaryFiles (scope.folder, "Vorrels.settings");
    }
    save.join();

    EXPECT_TRUE (sweptBesideOne);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (target.getSize(), (juce::int64) bytes.size());
    EXPECT_TRUE (scope.folder.findChildFiles (juce::File::findFiles, false, ".Vorrels_temp*").isEmpty());
}

// The folder lock keeps out every other holder, and gives up on one that never lets go after its wait.
TEST (SafeFileWrite, TheFolderLockIsExclusiveAndItsWaitIsBounded)
{
    vorrels::test::ScopedFolder scope ("lock");
    const auto path = vorrels::files::resolvePath (scope.folder.getChildFile ("Vorrels.settings"));
    const auto folder = scope.folder.getFullPathName().toRawUTF8();
    const int other = open (folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE (other, 0);
    {
        vorrels::files::ScopedFolderLock lock (path);
        ASSERT_TRUE (lock.isLocked());
        EXPECT_NE (flock (other, LOCK_EX | LOCK_NB), 0);
    }
    ASSERT_EQ (flock (other, LOCK_EX | LOCK_NB), 0);

    const auto start = juce::Time::getMillisecondCounter();
    vorrels::files::ScopedFolderLock refused (path);
    EXPECT_FALSE (refused.isLocked());
    EXPECT_TRUE (refused.timedOut());
    EXPECT_GE (juce::Time::getMillisecondCounter() - start,
               (juce::uint32) vorrels::files::ScopedFolderLock::maximumWaitMilliseconds - 10);
    close (other);
}

std::string pathOf (const juce::File& f) { return f.getFullPathName().toStdString(); }

void link (const juce::String& leadsTo, const juce::File& at)
{
    ASSERT_EQ (symlink (leadsTo.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
}

// The kernel counts links over the whole path, 40 in all: a folder reached through 30 links holding a
// file at the end of 11 more is refused as the kernel's own open refuses it, whatever the split.
TEST (SafeFileWrite, LinksAreCountedOverTheWholePathAsTheKernelCountsThem)
{
    const struct { int folderLinks, fileLinks; bool resolves; } cases[] = {
        { 30, 10, true }, { 30, 11, false }, { 0, 40, true }, { 0, 41, false }, { 40, 0, true }, { 41, 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.folderLinks) + " folder links and " + juce::String (c.fileLinks) + " file links");
        vorrels::test::ScopedFolder scope ("links");
        const auto real = scope.folder.getChildFile ("real");
        ASSERT_TRUE (real.createDirectory().wasOk());
        ASSERT_TRUE (real.getChildFile ("Vorrels.settings").replaceWithText ("kept"));

        // f0 -> f1 -> ... -> real, and in real: s0 -> s1 -> ... -> Vorrels.settings.
        for (int i = 0; i < c.folderLinks; ++i)
            link (i + 1 == c.folderLinks ? juce::String ("real") : "f" + juce::String (i + 1), scope.folder.getChildFile ("f" + juce::String (i)));
        for (int i = 0; i < c.fileLinks; ++i)
            link (i + 1 == c.fileLinks ? juce::String ("Vorrels.settings") : "s" + juce::String (i + 1), real.getChildFile ("s" + juce::String (i)));

        const auto folder = c.folderLinks > 0 ? scope.folder.getFullPathName() + "/f0" : real.getFullPathName();
        const auto name = juce::File (folder + "/" + (c.fileLinks > 0 ? "s0" : "Vorrels.settings"));

        const int opened = open (name.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        const auto kernelError = opened < 0 ? errno : 0;
        if (opened >= 0)
            close (opened);
        EXPECT_EQ (kernelError, c.resolves ? 0 : ELOOP) << "the kernel counts otherwise here";

        const auto path = vorrels::files::resolvePath (name);
        EXPECT_EQ (path.isRegularFile(), c.resolves) << path.problem;
        const auto saved = vorrels::files::replaceFileSafely (name, juce::String ("saved"));
        EXPECT_EQ (saved.wasOk(), c.resolves) << saved.getErrorMessage();
        EXPECT_EQ (real.getChildFile ("Vorrels.settings").loadFileAsString(), c.resolves ? "saved" : "kept");
    }
}

/** Runs check in a child process of the given user (root: this process) and gives its answer. */
bool answerAs (uid_t user, const std::function<bool()>& check)
{
    if (user == 0)
        return check();

    const pid_t pid = fork();
    if (pid == 0)
        _exit (setresgid (user, user, user) == 0 && setresuid (user, user, user) == 0 && check() ? 0 : 1);
    int status = 0;
    return pid > 0 && waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

// The kernel's protected_symlinks rule, held whatever the machine sets: in a sticky folder everyone may
// write to, a link is followed only when it is the follower's own or the folder owner's. Another user's
// link there to a file of root's must not make root's start call that file damaged and set it aside.
// (Root goes through no folder of another user at all: the plain users' cases are asked as those users.)
TEST (SafeFileWrite, ALinkInASharedFolderIsFollowedOnlyWhenTheKernelRuleAllows)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a link to another user (CI runs as root)";

    constexpr uid_t another = 12345, third = 23456;
    const struct { const char* what; uid_t follower, folderOwner, linkOwner; bool followed; } cases[] = {
        { "another user's link in root's shared folder", 0, 0, another, false },
        { "a link of a third user in another user's shared folder", another, third, 34567, false },
        { "root's own link", 0, 0, 0, true },
        { "the follower's own link", another, third, another, true },
        { "the folder owner's link", another, third, third, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vorrels::test::ScopedFolder scope ("shared");
        const auto roots = scope.folder.getChildFile ("roots.settings");
        ASSERT_TRUE (roots.replaceWithText ("<PROPERTIES>")); // reads as damaged
        const auto shared = scope.folder.getChildFile ("shared");
        ASSERT_TRUE (shared.createDirectory().wasOk());
        ASSERT_EQ (chown (pathOf (shared).c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ (chmod (pathOf (shared).c_str(), 01777), 0);
        const auto theirs = shared.getChildFile ("Vorrels.settings");
        link (roots.getFullPathName(), theirs);
        ASSERT_EQ (lchown (pathOf (theirs).c_str(), c.linkOwner, c.linkOwner), 0);
        const auto ours = scope.folder.getChildFile ("Vorrels.settings");
        link (theirs.getFullPathName(), ours);
        ASSERT_EQ (lchown (pathOf (ours).c_str(), c.follower, c.follower), 0);

        const bool asExpected = answerAs (c.follower, [&]
        {
            const auto path = vorrels::files::resolvePath (ours);
            if (c.followed)
                return path.isRegularFile() && path.real == roots;
            return ! path.isRegularFile() && path.problem.contains (theirs.getFullPathName())
                   && path.problem.contains ("stands in a folder everyone may write to");
        });
        EXPECT_TRUE (asExpected);

        if (! c.followed && c.follower == 0)
        {
            const auto path = vorrels::files::resolvePath (ours);
            juce::File movedTo;
            EXPECT_TRUE (vorrels::files::moveAside (path, "damaged", movedTo).failed());
            EXPECT_TRUE (vorrels::files::replaceFileSafely (ours, juce::String ("saved")).failed());
        }
        EXPECT_EQ (roots.loadFileAsString(), "<PROPERTIES>");
        EXPECT_EQ (scope.folder.findChildFiles (juce::File::findFiles, false, "roots.settings.*").size(), 0);
    }
}

/** Everything below a folder, with what each entry is (a link's text, a file's bytes). */
std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        struct stat info {};
        lstat (pathOf (f).c_str(), &info);
        auto what = std::to_string (info.st_mode) + " " + std::to_string (info.st_uid);
        if (S_ISLNK (info.st_mode))
            what += " -> " + f.getLinkedTarget().getFullPathName().toStdString();
        else if (S_ISREG (info.st_mode))
            what += " " + f.loadFileAsString().toStdString();
        entries[f.getRelativePathFrom (folder).toStdString()] = what;
    }
    return entries;
}

// What is written, moved aside, copied or swept is in the folder the name was resolved in: a folder on
// the way swapped for a link between resolving and acting redirects nothing to where the link leads.
TEST (SafeFileWrite, ActionsStayInTheFolderTheNameWasResolvedIn)
{
    using vorrels::files::RealPath;
    const struct { const char* what; std::function<juce::Result (const RealPath&)> act; const char* expectedThere; } cases[] = {
        { "replace", [] (const RealPath& p) { return vorrels::files::replaceFileSafely (p, "new", 3); }, "Vorrels.settings" },
        { "move aside", [] (const RealPath& p)
          {
              juce::File movedTo;
              return vorrels::files::moveAside (p, "damaged", movedTo);
          }, "Vorrels.settings.damaged-" },
        { "keep a copy", [] (const RealPath& p)
          {
              juce::File keptAs;
              return vorrels::files::keepCopyAside (p, "original", juce::MemoryBlock ("copy", 4), keptAs);
          }, "Vorrels.settings.original-" },
        { "sweep", [] (const RealPath& p)
          {
              return vorrels::files::removeLeftoverTemporaryFiles (p) == 1 ? juce::Result::ok() : juce::Result::fail ("not swept");
          }, "Vorrels.settings" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vorrels::test::ScopedFolder scope ("swap");
        const auto config = scope.folder.getChildFile ("config");
        const auto elsewhere = scope.folder.getChildFile ("elsewhere");
        ASSERT_TRUE (config.createDirectory().wasOk() && elsewhere.createDirectory().wasOk());
        for (const auto& folder : { config, elsewhere })
        {
            ASSERT_TRUE (folder.getChildFile ("Vorrels.settings").replaceWithText ("old"));
            ASSERT_TRUE (folder.getChildFile (".Vorrels_tempAbC123.settings").replaceWithText ("left"));
        }
        const auto outside = snapshot (elsewhere);

        const auto path = vorrels::files::resolvePath (config.getChildFile ("Vorrels.settings"));
        ASSERT_TRUE (path.isRegularFile()) << path.problem;

        // The swap: the real folder renamed away, a link to another folder in its place.
        const auto moved = scope.folder.getChildFile ("config.real");
        ASSERT_TRUE (config.moveFileTo (moved));
        link (elsewhere.getFullPathName(), config);

        const auto result = c.act (path);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (snapshot (elsewhere), outside);
        EXPECT_EQ (moved.findChildFiles (juce::File::findFiles, false, juce::String (c.expectedThere) + "*").size(), 1);
        if (std::string (c.what) == "sweep")
        {
            EXPECT_FALSE (moved.getChildFile (".Vorrels_tempAbC123.settings").exists());
        }
    }
}

// A file put in the checked one's place after the check is not the file that was checked: it is not moved
// aside, and (as root) another user's file put there is not replaced.
TEST (SafeFileWrite, AFilePutInPlaceAfterTheCheckIsLeftAsItIs)
{
    vorrels::test::ScopedFolder scope ("placed");
    const auto target = scope.folder.getChildFile ("Vorrels.settings");
    ASSERT_TRUE (target.replaceWithText ("checked"));
    const auto path = vorrels::files::resolvePath (target);

    const auto other = scope.folder.getChildFile ("other");
    ASSERT_TRUE (other.replaceWithText ("put in its place"));
    if (geteuid() == 0)
    {
        ASSERT_EQ (chown (pathOf (other).c_str(), 12345, 12345), 0);
    }
    ASSERT_EQ (rename (pathOf (other).c_str(), pathOf (target).c_str()), 0);

    juce::File movedTo;
    EXPECT_TRUE (vorrels::files::moveAside (path, "damaged", movedTo).failed());
    if (geteuid() == 0)
    {
        EXPECT_TRUE (vorrels::files::replaceFileSafely (path, "new", 3).failed());
    }
    EXPECT_EQ (target.loadFileAsString(), "put in its place");
    EXPECT_EQ (scope.folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

// Root sweeps only its own leftovers: another user's file named like our temporary file, in a shared
// folder the settings file leads into, is theirs.
TEST (SafeFileWrite, TheSweepRemovesOnlyTheUsersOwnFiles)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user (CI runs as root)";

    vorrels::test::ScopedFolder scope ("sweep");
    ASSERT_EQ (chmod (pathOf (scope.folder).c_str(), 01777), 0);
    const auto theirs = scope.folder.getChildFile (".Vorrels_tempabc123.settings");
    const auto ours = scope.folder.getChildFile (".Vorrels_tempdef456.settings");
    ASSERT_TRUE (theirs.replaceWithText ("theirs") && ours.replaceWithText ("ours"));
    ASSERT_EQ (chown (pathOf (theirs).c_str(), 12345, 12345), 0);

    EXPECT_EQ (vorrels::files::removeLeftoverTemporaryFiles (scope.folder, "Vorrels.settings"), 1);
    EXPECT_EQ (theirs.loadFileAsString(), "theirs");
    EXPECT_FALSE (ours.exists());

    ASSERT_TRUE (ours.replaceWithText ("ours"));
    EXPECT_EQ (vorrels::files::removeLeftoverTemporaryFiles (vorrels::files::resolvePath (scope.folder.getChildFile ("Vorrels.settings"))), 1);
    EXPECT_EQ (theirs.loadFileAsString(), "theirs");
}

// Root acts only through what root owns: every folder on the way to a file ("/" to the folder it is in)
// and every link must be root's, and no folder writable by its group or by everyone unless it is sticky
// (as /tmp is). Anything else on the way is named with why, and nothing is read, written, made, moved
// aside or swept through it; a file of root's that a user's link leads to is left as it is. A plain user
// (the owner of what is on the way, here) follows the same names as ever.
TEST (SafeFileWrite, RootGoesOnlyThroughFoldersAndLinksOfItsOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give folders and links to another user (CI runs as root)";

    constexpr uid_t user = 12345;
    const auto belongs = juce::String ("belongs to the user with id 12345");
    // way/config/Vorrels.settings, with a leftover of root's beside it; roots.settings a file of root's.
    // wayRefused: what is refused is a folder on the way, so nothing is made or swept in the file's folder
    // either (where it is only a link in the file's place, that folder is root's own).
    const struct { const char* what; std::function<void (const juce::File& way)> arrange; const char* name;
                   const char* named; juce::String why; bool wayRefused = true; } cases[] = {
        { "a folder on the way of another user", [] (const juce::File& way) { chown (pathOf (way).c_str(), user, user); },
          "way/config/Vorrels.settings", "the folder way", belongs },
        { "the folder the file is in of another user",
          [] (const juce::File& way) { chown (pathOf (way.getChildFile ("config")).c_str(), user, user); },
          "way/config/Vorrels.settings", "the folder way/config", belongs },
        { "a folder on the way everyone may write to", [] (const juce::File& way) { chmod (pathOf (way).c_str(), 0777); },
          "way/config/Vorrels.settings", "the folder way", "may be written by everyone" },
        { "the folder the file is in its group may write to",
          [] (const juce::File& way) { chmod (pathOf (way.getChildFile ("config")).c_str(), 0775); },
          "way/config/Vorrels.settings", "the folder way/config", "may be written by the group" },
        { "a link of another user in place of a folder", [] (const juce::File& way)
          {
              link ("config", way.getChildFile ("linked"));
              lchown (pathOf (way.getChildFile ("linked")).c_str(), user, user);
          },
          "way/linked/Vorrels.settings", "the link way/linked", belongs },
        { "a link of another user to a file of root's", [] (const juce::File& way)
          {
              const auto settings = way.getChildFile ("config/Vorrels.settings");
              settings.deleteFile();
              link (way.getSiblingFile ("roots.settings").getFullPathName(), settings);
              lchown (pathOf (settings).c_str(), user, user);
          },
          "way/config/Vorrels.settings", "the link way/config/Vorrels.settings", belongs, false },
        { "an absolute link of root's that leads through a folder of another user", [] (const juce::File& way)
          {
              chown (pathOf (way).c_str(), user, user);
              link (way.getChildFile ("config").getFullPathName(), way.getSiblingFile ("roots-link"));
          },
          "roots-link/Vorrels.settings", "the folder way", belongs },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vorrels::test::ScopedFolder scope ("roots-way");
        const auto way = scope.folder.getChildFile ("way");
        const auto config = way.getChildFile ("config");
        ASSERT_TRUE (config.createDirectory().wasOk());
        ASSERT_EQ (chmod (pathOf (way).c_str(), 0755), 0);
        ASSERT_EQ (chmod (pathOf (config).c_str(), 0755), 0);
        ASSERT_TRUE (config.getChildFile ("Vorrels.settings").replaceWithText ("<PROPERTIES>"));
        ASSERT_TRUE (config.getChildFile (".Vorrels_tempAbC123.settings").replaceWithText ("left"));
        ASSERT_TRUE (scope.folder.getChildFile ("roots.settings").replaceWithText ("root's"));
        c.arrange (way);
        const auto name = scope.folder.getChildFile (c.name);
        const auto before = snapshot (scope.folder);

        const auto path = vorrels::files::resolvePath (name);
        EXPECT_EQ (path.kind, vorrels::files::RealPath::Kind::unresolvable);
        EXPECT_TRUE (path.problem.startsWith (juce::String (c.named).replace ("way", way.getFullPathName()) + " "))
            << path.problem;
        EXPECT_TRUE (path.problem.contains (c.why)) << path.problem;

        juce::MemoryBlock bytes;
        EXPECT_EQ (vorrels::files::readResolvedFile (path, 1000, bytes), vorrels::files::FileReadOutcome::unreadable);
        EXPECT_TRUE (vorrels::files::replaceFileSafely (name, juce::String ("saved")).failed());
        juce::File aside;
        EXPECT_TRUE (vorrels::files::moveAside (path, "damaged", aside).failed());
        EXPECT_TRUE (vorrels::files::keepCopyAside (path, "original", juce::MemoryBlock ("copy", 4), aside).failed());
        EXPECT_EQ (vorrels::files::removeLeftoverTemporaryFiles (path), 0);
        if (c.wayRefused)
        {
            EXPECT_EQ (vorrels::files::removeLeftoverTemporaryFiles (name.getParentDirectory(), "Vorrels.settings"), 0);
            EXPECT_TRUE (vorrels::files::createFolder (name.getSiblingFile ("Vorrels/User")).failed());
        }
        EXPECT_EQ (snapshot (scope.folder), before);

        // The same name, followed by the user who owns what is on the way, resolves as ever.
        EXPECT_TRUE (answerAs (user, [&] { return vorrels::files::resolvePath (name).kind != vorrels::files::RealPath::Kind::unresolvable; }));
    }

    // What root may go through: its own folders and links, and a sticky folder everyone may write to.
    vorrels::test::ScopedFolder scope ("roots-way");
    const auto shared = scope.folder.getChildFile ("shared");
    ASSERT_TRUE (shared.getChildFile ("config").createDirectory().wasOk());
    ASSERT_EQ (chmod (pathOf (shared).c_str(), 01777), 0);
    ASSERT_EQ (chmod (pathOf (shared.getChildFile ("config")).c_str(), 0700), 0);
    link ("shared/config", scope.folder.getChildFile ("linked"));
    const auto name = scope.folder.getChildFile ("linked/Vorrels.settings");
    const auto umaskBefore = umask (0); // whatever root's umask, what it makes is no one else's to write
    EXPECT_TRUE (vorrels::files::createFolder (shared.getChildFile ("config/Vorrels/User")).wasOk());
    umask (umaskBefore);
    struct stat made {};
    ASSERT_EQ (stat (pathOf (shared.getChildFile ("config/Vorrels")).c_str(), &made), 0);
    EXPECT_EQ (made.st_mode & 07777, 0755u) << "a folder root makes is one it may go through again";
    const auto saved = vorrels::files::replaceFileSafely (name, juce::String ("saved"));
    EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_EQ (shared.getChildFile ("config/Vorrels.settings").loadFileAsString(), "saved");
}

/** From here on, every flock() of this process fails with ENOLCK, as on a file system that has no locks
    (some network and FUSE mounts). Kept across exec; false where the kernel refuses the filter. */
bool makeLocksUnavailable()
{
    sock_filter filter[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, (juce::uint32) offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, (juce::uint32) SYS_flock, 0, 1),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOLCK & SECCOMP_RET_DATA)),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program { (unsigned short) (sizeof (filter) / sizeof (filter[0])), filter };
    return prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl (PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// On a file system without locks a save still saves, and leaves no temporary file; the sweep, which
// cannot ask whether a live save holds a leftover, removes only one no save could still be writing.
TEST (SafeFileWrite, AFileSystemWithoutLocksStillSaves)
{
    if (std::getenv ("VORRELS_WITHOUT_LOCKS") == nullptr)
    {
        char self[4096] {};
        ASSERT_GT (readlink ("/proc/self/exe", self, sizeof (self) - 1), 0);
        const pid_t pid = fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            if (! makeLocksUnavailable())
                _exit (77);
            setenv ("VORRELS_WITHOUT_LOCKS", "1", 1);
            execl (self, self, "--gtest_filter=SafeFileWrite.AFileSystemWithoutLocksStillSaves", (char*) nullptr);
            _exit (127);
        }
        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        ASSERT_FALSE (WIFEXITED (status) && WEXITSTATUS (status) == 77) << "the kernel refused the seccomp filter";
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the copy without locks failed";
        return;
    }

    vorrels::test::ScopedFolder scope ("nolocks");
    const auto target = scope.folder.getChildFile ("Vorrels.settings");
    const auto saved = vorrels::files::replaceFileSafely (target, juce::String ("saved"));
    EXPECT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_EQ (target.loadFileAsString(), "saved");
    EXPECT_TRUE (strayFiles (target).isEmpty()) << strayFiles (target).joinIntoString (" ");

    const auto fresh = scope.folder.getChildFile (".Vorrels_tempFrEsH1.settings");
    const auto old = scope.folder.getChildFile (".Vorrels_tempOlD123.settings");
    ASSERT_TRUE (fresh.replaceWithText ("maybe being written"));
    ASSERT_TRUE (old.replaceWithText ("left by a crash"));
    const utimbuf anHourAgo { time (nullptr) - 3600, time (nullptr) - 3600 };
    ASSERT_EQ (utime (old.getFullPathName().toRawUTF8(), &anHourAgo), 0);

    EXPECT_EQ (vorrels::files::removeLeftoverTemporaryFiles (scope.folder, "Vorrels.settings"), 1);
    EXPECT_TRUE (fresh.existsAsFile());
    EXPECT_FALSE (old.exists());
}
//==============================================================================
// One copy locks the folder again the moment it lets it go, as a copy saving in a loop does, and holds it
// long each time, as a save on a busy disk does. Another copy asking meanwhile still gets it, and again at
// every turn: the one that let it go waits behind it.
TEST (FolderLock, ACopyLockingInALoopLetsAWaitingCopyHaveItsTurn)
{
    using vorrels::files::ScopedFolderLock;
    if (const char* lockedFolder = std::getenv ("VORRELS_LOCKING_IN_A_LOOP"))
    {
        const auto target = vorrels::files::resolvePath (juce::File (lockedFolder).getChildFile ("Vorrels.settings"));
        const juce::File told (std::getenv ("VORRELS_LOCKING_TOLD"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes (2); // never left running
        for (int turn = 0;; ++turn)
        {
            // Let go and locked again straight after: all else happens while it holds the lock.
            const ScopedFolderLock lock (target);
            ASSERT_TRUE (lock.isLocked());
            if (turn == 0)
            {
                ASSERT_TRUE (told.getChildFile ("looping").create().wasOk());
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (200)); // the hold of a save on a busy disk
            if (told.getChildFile ("stop").exists() || std::chrono::steady_clock::now() > until)
                break;
        }
        return;
    }

    vorrels::test::ScopedFolder locked ("locked"), told ("told");
    const auto target = locked.folder.getChildFile ("Vorrels.settings");
    char self[4096] {};
    ASSERT_GT (readlink ("/proc/self/exe", self, sizeof (self) - 1), 0);
    const pid_t pid = fork();
    ASSERT_GE (pid, 0);
    if (pid == 0)
    {
        setenv ("VORRELS_LOCKING_IN_A_LOOP", locked.folder.getFullPathName().toRawUTF8(), 1);
        setenv ("VORRELS_LOCKING_TOLD", told.folder.getFullPathName().toRawUTF8(), 1);
        execl (self, self, "--gtest_filter=FolderLock.ACopyLockingInALoopLetsAWaitingCopyHaveItsTurn", (char*) nullptr);
        _exit (127);
    }

    const auto gaveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    while (! told.folder.getChildFile ("looping").exists() && std::chrono::steady_clock::now() < gaveUpAt)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_TRUE (told.folder.getChildFile ("looping").exists()) << "the other copy never locked the folder";

    for (int turn = 0; turn < 3; ++turn)
    {
        const ScopedFolderLock mine (vorrels::files::resolvePath (target));
        EXPECT_TRUE (mine.isLocked()) << "turn " << turn;
        EXPECT_FALSE (mine.timedOut()) << "turn " << turn;
        if (! mine.isLocked())
            break;
    }

    ASSERT_TRUE (told.folder.getChildFile ("stop").create().wasOk());
    int status = 0;
    ASSERT_EQ (waitpid (pid, &status, 0), pid);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "the copy locking in a loop failed";
}
} // namespace

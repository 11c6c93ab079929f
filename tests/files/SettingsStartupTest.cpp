// The settings file's start-up as users' machines really have it: link farms, devices, loops, read-only
// files, a rewrite that drops something, values that outgrow the limits once rewritten, two copies of the
// application. Every case ends with the user's settings intact and every file that is not ours untouched.
#include "core/PluginProcessor.h"
#include "files/SafeXml.h"
#include "files/SettingsFile.h"
#include "files/StateBlock.h"
#include "support/FailingWrites.h"
#include "support/ScopedFolder.h"
#include "support/StateBlocks.h"
#include "support/XmlTexts.h"
#include "files/SharedSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using vorrels::files::SettingsFile;
using vorrels::files::SettingsFileCheck;
using Outcome = SettingsFileCheck::Outcome;
using vorrels::test::settingsWith;
using vorrels::test::storedStateBlock;
using vorrels::test::value;

namespace
{
std::string pathOf (const juce::File& f) { return f.getFullPathName().toStdString(); }

void write (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

std::string read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes.toString().toStdString();
}

void link (const std::string& leadsTo, const juce::File& at)
{
    ASSERT_EQ (symlink (leadsTo.c_str(), pathOf (at).c_str()), 0) << pathOf (at);
}

const std::string goodFile = settingsWith (value ("displayScale", "1.25") + value ("fav_a.xml", "1"));

/** Everything below a folder, with what each entry is: a snapshot to compare before and after. */
std::map<std::string, std::string> snapshot (const juce::File& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, true, "*",
                                                juce::File::FollowSymlinks::no))
    {
        struct stat info {};
        lstat (pathOf (f).c_str(), &info);
        auto what = std::to_string (info.st_mode);
        if (S_ISLNK (info.st_mode))
        {
            char target[4096];
            const auto n = readlink (pathOf (f).c_str(), target, sizeof (target));
            what += " -> " + std::string (target, (size_t) std::max<ssize_t> (0, n));
        }
        else if (S_ISREG (info.st_mode))
            what += " " + read (f);
        else if (S_ISCHR (info.st_mode) || S_ISBLK (info.st_mode))
            what += " device " + std::to_string (info.st_rdev);
        entries[f.getRelativePathFrom (folder).toStdString()] = what;
    }
    return entries;
}

struct Home : vorrels::test::ScopedFolder
{
    Home() : vorrels::test::ScopedFolder ("settings-home") { config.createDirectory(); }
    juce::File config = folder.getChildFile ("config");
    juce::File settings() const { return config.getChildFile ("Vorrels.settings"); }
    juce::File backup() const { return vorrels::files::backupFileFor (settings()); }
};

/** One start of the application on the file: opened, the window painted, its last good copy kept, one key
    changed, quit. */
SettingsFileCheck startChangeAndQuit (const juce::File& file, const juce::String& key, const juce::String& newValue)
{
    SettingsFile settings (file, vorrels::files::settingsFileOptions());
    settings.keepAsLastGoodCopy();
    settings.setValue (key, newValue);
    settings.saveNow();
    return settings.startupCheck();
}

//==============================================================================
// Dotfiles kept by a link farm: the config folder is a link, the settings file a relative link out of it
// (or into a folder named "~"). Reads, saves, the sweep and moving aside all act where the kernel leads.
TEST (SettingsStartup, ALinkFarmIsFollowedAsTheKernelFollowsIt)
{
    for (const auto* farm : { "vorrels", "~" })
    {
        SCOPED_TRACE (farm);
        vorrels::test::ScopedFolder scope ("farm");
        const auto dotfiles = scope.folder.getChildFile ("dotfiles");
        // Joined as text: JUCE's getChildFile would take "~" for the home folder.
        const auto real = juce::File (dotfiles.getFullPathName() + "/" + farm + "/Vorrels.settings");
        ASSERT_TRUE (real.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (dotfiles.getChildFile ("config").createDirectory().wasOk());
        const auto home = scope.folder.getChildFile ("home");
        ASSERT_TRUE (home.createDirectory().wasOk());
        link ("../dotfiles/config", home.getChildFile (".config"));
        link (std::string ("../") + farm + "/Vorrels.settings", dotfiles.getChildFile ("config/Vorrels.settings"));
        write (real, goodFile);
        const auto settings = home.getChildFile (".config/Vorrels.settings");

        // A leftover of an interrupted save beside the real file goes; the link stays a link.
        write (real.getSiblingFile (".Vorrels_tempAbC123.settings"), "left");
        const auto check = startChangeAndQuit (settings, "displayScale", "1.5");
        EXPECT_EQ (check.outcome, Outcome::good);
        EXPECT_EQ (check.path.real, real);
        EXPECT_FALSE (real.getSiblingFile (".Vorrels_tempAbC123.settings").exists());
        EXPECT_TRUE (dotfiles.getChildFile ("config/Vorrels.settings").isSymbolicLink());
        EXPECT_NE (read (real).find ("1.5"), std::string::npos);

        // The next start reads what this one wrote.
        {
            SettingsFile next (settings, vorrels::files::settingsFileOptions());
            EXPECT_EQ (next.startupCheck().outcome, Outcome::good);
            EXPECT_EQ (next.getValue ("displayScale"), "1.5");
        }

        // A damaged file is moved aside beside the real file and the last good copy put where the link leads.
        write (real, "<PROPERTIES>");
        const auto damaged = vorrels::files::prepareSettingsFile (settings);
        EXPECT_EQ (damaged.outcome, Outcome::restoredBackup);
        EXPECT_EQ (damaged.movedAside.getParentDirectory(), real.getParentDirectory());
        EXPECT_TRUE (dotfiles.getChildFile ("config/Vorrels.settings").isSymbolicLink());
        EXPECT_TRUE (damaged.userMessage().contains (real.getFullPathName())) << damaged.userMessage();
        const auto written = real.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*");
        EXPECT_EQ (written.size(), 2) << "the real file and the one moved aside, nothing else";
        EXPECT_TRUE (dotfiles.getChildFile ("config/Vorrels.settings.backup").existsAsFile());
    }
}

// Nothing but a regular file is ever written, renamed, moved aside or removed, whoever runs: a link to
// /dev/null starts cleanly and writes nothing; a pipe, a socket, a folder or a device is named once and left.
TEST (SettingsStartup, OnlyRegularFilesAreTouched)
{
    const bool root = geteuid() == 0;
    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        Outcome outcome;
        bool told;
    } cases[] = {
        { "link to /dev/null", [] (const juce::File& f) { link ("/dev/null", f); }, Outcome::discarded, false },
        { "pipe", [] (const juce::File& f) { ASSERT_EQ (mkfifo (pathOf (f).c_str(), 0600), 0); }, Outcome::notAFile, true },
        { "folder", [] (const juce::File& f) { ASSERT_TRUE (f.createDirectory().wasOk()); }, Outcome::notAFile, true },
        { "socket", [] (const juce::File& f)
          {
              const int s = socket (AF_UNIX, SOCK_STREAM, 0);
              sockaddr_un address {};
              address.sun_family = AF_UNIX;
              std::strncpy (address.sun_path, pathOf (f).c_str(), sizeof (address.sun_path) - 1);
              ASSERT_EQ (bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
              close (s);
          }, Outcome::notAFile, true },
        { "device node (root only)", [] (const juce::File& f)
          { ASSERT_EQ (mknod (pathOf (f).c_str(), S_IFCHR | 0666, makedev (1, 5)), 0); }, Outcome::notAFile, true },
    };

    for (const auto& c : cases)
    {
        if (std::string (c.what).find ("root only") != std::string::npos && ! root)
            continue;

        for (const bool atBackup : { false, true })
        {
            SCOPED_TRACE (std::string (c.what) + (atBackup ? " at the last good copy" : " at the settings file"));
            Home home;
            if (atBackup)
                write (home.settings(), goodFile);
            c.make (atBackup ? home.backup() : home.settings());
            const auto before = snapshot (home.folder);

            const auto check = startChangeAndQuit (home.settings(), "displayScale", "1.5");
            auto after = snapshot (home.folder);

            if (atBackup)
            {
                // The settings file itself is saved as usual; the thing at the backup's place stays.
                EXPECT_EQ (check.outcome, Outcome::good);
                EXPECT_EQ (after.erase ("config/Vorrels.settings"), 1u);
                auto expected = before;
                expected.erase ("config/Vorrels.settings");
                EXPECT_EQ (after, expected);
                continue;
            }

            EXPECT_EQ (check.outcome, c.outcome);
            EXPECT_EQ (after, before);
            EXPECT_EQ (check.userMessage().isNotEmpty(), c.told) << check.userMessage();
            if (c.told)
            {
                EXPECT_TRUE (check.userMessage().contains (home.settings().getFullPathName())) << check.userMessage();
            }
        }
    }
}

// A loop, a chain longer than the kernel follows, a link into a folder that does not exist: named, and
// nothing is written anywhere; the real file at the end of a long chain stays as it is.
TEST (SettingsStartup, LinksTheKernelCannotFollowWriteNothing)
{
    const struct
    {
        const char* what;
        std::function<void (Home&)> make;
        const char* said;
    } cases[] = {
        { "a loop", [] (Home& h) { link ("Vorrels.settings", h.settings()); }, "loop" },
        { "a loop of two", [] (Home& h)
          {
              link ("other", h.settings());
              link ("Vorrels.settings", h.config.getChildFile ("other"));
          }, "loop" },
        { "a chain of 51 links", [] (Home& h)
          {
              write (h.folder.getChildFile ("real.settings"), goodFile);
              link ("../real.settings", h.config.getChildFile ("l51"));
              for (int i = 50; i >= 1; --i)
                  link ("l" + std::to_string (i + 1), h.config.getChildFile ("l" + juce::String (i)));
              link ("l1", h.settings());
          }, "more than 40 links" },
        { "a link into a missing folder", [] (Home& h) { link ("../gone/Vorrels.settings", h.settings()); }, "does not exist" },
        { "the config folder a link to a folder that does not exist", [] (Home& h)
          {
              ASSERT_TRUE (h.config.deleteRecursively());
              link ("gone", h.config);
          }, "is a link to " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Home home;
        c.make (home);
        const auto before = snapshot (home.folder);

        const auto check = startChangeAndQuit (home.settings(), "displayScale", "1.5");
        EXPECT_EQ (check.outcome, Outcome::unresolvable);
        EXPECT_FALSE (check.allowsSaving());
        EXPECT_TRUE (check.userMessage().contains (home.settings().getFullPathName())) << check.userMessage();
        EXPECT_TRUE (check.userMessage().contains (c.said)) << check.userMessage();
        EXPECT_FALSE (check.userMessage().contains ("could not be used either")) << "told twice: " << check.userMessage();
        EXPECT_EQ (snapshot (home.folder), before);
    }
}

// ~/.config a link to a folder that does not exist: the start names the link and where it leads, as for
// any settings file out of reach; nothing is made there, and the quit has nothing more to say.
TEST (SettingsStartup, ADanglingConfigFolderIsToldAtTheStartOnly)
{
    Home home;
    ASSERT_TRUE (home.config.deleteRecursively());
    link ("gone", home.config);
    const auto gone = home.folder.getChildFile ("gone");

    juce::StringArray toldLater;
    {
        SettingsFile settings (home.settings(), vorrels::files::settingsFileOptions());
        settings.onSaveFailed = [&] (const juce::Result& r) { toldLater.add (r.getErrorMessage()); };
        const auto& check = settings.startupCheck();
        EXPECT_EQ (check.outcome, Outcome::unresolvable);
        EXPECT_EQ (check.userMessageTitle(), "Settings file cannot be reached");
        EXPECT_TRUE (check.userMessage().contains ("the folder " + home.config.getFullPathName() + " is a link to "
                                                   + gone.getFullPathName() + ", which does not exist"))
            << check.userMessage();

        EXPECT_TRUE (settings.keepAsLastGoodCopy().wasOk());
        settings.setValue ("displayScale", "1.5");
        EXPECT_TRUE (settings.saveNow().failed());
    }
    EXPECT_TRUE (toldLater.isEmpty()) << toldLater.joinIntoString ("\n");
    EXPECT_FALSE (gone.exists());
    EXPECT_TRUE (home.config.isSymbolicLink());
}

// A file its owner made read-only is read but never replaced, directly or behind a link; every file that
// is replaced keeps its mode.
TEST (SettingsStartup, AReadOnlyFileIsNeverReplacedAndModesAreKept)
{
    for (const bool viaLink : { false, true })
    {
        SCOPED_TRACE (viaLink ? "behind a link" : "directly");
        Home home;
        const auto real = viaLink ? home.folder.getChildFile ("real.settings") : home.settings();
        // Not in the canonical form: a rewrite would show.
        write (real, "<PROPERTIES><VALUE name='displayScale' val='1.25'/></PROPERTIES>");
        ASSERT_EQ (chmod (pathOf (real).c_str(), 0444), 0);
        if (viaLink)
            link ("../real.settings", home.settings());
        const auto before = snapshot (home.folder);

        const auto check = startChangeAndQuit (home.settings(), "displayScale", "1.5");
        EXPECT_EQ (check.outcome, Outcome::readOnly);
        EXPECT_EQ (check.properties["displayScale"], "1.25");
        EXPECT_TRUE (check.userMessage().contains ("will not be kept")) << check.userMessage();
        EXPECT_TRUE (check.userMessage().contains (real.getFullPathName())) << check.userMessage();
        auto after = snapshot (home.folder);
        after.erase ("config/Vorrels.settings.backup"); // the last good copy may be kept
        EXPECT_EQ (after, before);
    }

    Home home;
    write (home.settings(), goodFile);
    ASSERT_EQ (chmod (pathOf (home.settings()).c_str(), 0640), 0);
    startChangeAndQuit (home.settings(), "displayScale", "1.5");
    struct stat info {};
    ASSERT_EQ (stat (pathOf (home.settings()).c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_NE (read (home.settings()).find ("1.5"), std::string::npos);

    // A new copy of a file its owner keeps from others is kept from them too, both ways.
    ASSERT_EQ (stat (pathOf (home.backup()).c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    ASSERT_TRUE (home.settings().deleteFile());
    EXPECT_EQ (vorrels::files::prepareSettingsFile (home.settings()).outcome, Outcome::restoredMissing);
    ASSERT_EQ (stat (pathOf (home.settings()).c_str(), &info), 0);
    EXPECT_EQ (info.st_mode & 07777, 0640u);
}

std::string octal (mode_t mode)
{
    char text[8];
    std::snprintf (text, sizeof (text), "%04o", (unsigned) mode);
    return text;
}

/** What stands at a name: which file, its mode, size and time; equal only when nothing replaced, moved or
    wrote it. */
std::string identityOf (const juce::File& file)
{
    struct stat info {};
    if (lstat (pathOf (file).c_str(), &info) != 0)
        return "nothing";
    return std::to_string (info.st_ino) + " mode " + std::to_string (info.st_mode) + " size " + std::to_string (info.st_size)
           + " time " + std::to_string (info.st_mtim.tv_sec) + "." + std::to_string (info.st_mtim.tv_nsec);
}

struct ModeCase
{
    mode_t mode;
    Outcome outcome;
};

/** One start, change and quit on a settings file of the given mode (with a last good copy beside it
    where the start may need one), and what must follow from the outcome: a file its owner cannot write stays exactly where and as it is, named
    in the message; a writable one is saved and keeps its mode; an unreadable writable one is kept aside. */
void startOnAFileOfMode (const ModeCase& c)
{
    SCOPED_TRACE (octal (c.mode));
    Home home;
    // Not in the canonical form: a rewrite would show.
    write (home.settings(), "<PROPERTIES><VALUE name='displayScale' val='1.25'/></PROPERTIES>");
    if (c.outcome != Outcome::good) // else the start makes the last good copy new, as a copy of the file
        write (home.backup(), settingsWith (value ("displayScale", "1.5")));
    ASSERT_EQ (chmod (pathOf (home.settings()).c_str(), c.mode), 0);
    const auto before = identityOf (home.settings());

    const auto check = startChangeAndQuit (home.settings(), "fav_b.xml", "1");
    EXPECT_EQ (check.outcome, c.outcome) << check.userMessage();
    const auto aside = home.config.findChildFiles (juce::File::findFiles, false, "Vorrels.settings.*-*");

    if (c.outcome == Outcome::readOnly)
    {
        EXPECT_EQ (identityOf (home.settings()), before);
        EXPECT_TRUE (aside.isEmpty()) << aside[0].getFullPathName();
        EXPECT_FALSE (check.allowsSaving());
        EXPECT_TRUE (check.userMessage().contains (home.settings().getFullPathName())) << check.userMessage();
        const bool readable = check.problem.isEmpty();
        EXPECT_EQ (check.properties["displayScale"], readable ? "1.25" : "1.5") << "the file, else the last good copy";
        EXPECT_EQ (check.userMessageTitle(), readable ? "Settings file is read-only" : "Settings file cannot be read");
        EXPECT_TRUE (readable || check.userMessage().contains ("cannot write to it either, so it was left where it is"))
            << check.userMessage();
    }
    else if (c.outcome == Outcome::good)
    {
        struct stat info {};
        ASSERT_EQ (stat (pathOf (home.settings()).c_str(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, c.mode);
        EXPECT_TRUE (aside.isEmpty());
        // The last good copy is the owner's to read and write, whatever the file's mode.
        ASSERT_EQ (stat (pathOf (home.backup()).c_str(), &info), 0);
        EXPECT_EQ (info.st_mode & 07777, (c.mode & 0777) | 0600);
        ASSERT_EQ (chmod (pathOf (home.settings()).c_str(), 0600), 0); // to read it as any user
        EXPECT_NE (read (home.settings()).find ("fav_b.xml"), std::string::npos) << "the change was saved";
    }
    else
    {
        ASSERT_EQ (aside.size(), 1);
        EXPECT_TRUE (aside[0].getFileName().startsWith ("Vorrels.settings.unreadable-")) << aside[0].getFileName();
        EXPECT_EQ (check.properties["displayScale"], "1.5");
    }
}

// Read-only is a file its owner cannot write, whatever its other bits. Root reads every file, so every
// file that passes is used; one its owner cannot write is never replaced. (CI runs as root.)
TEST (SettingsStartup, AFileItsOwnerCannotWriteIsLeftAsItIsAsRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "root reads a file whatever its mode; the plain user's case is the test below";

    for (const auto& c : { ModeCase { 0000, Outcome::readOnly }, ModeCase { 0100, Outcome::readOnly },
                           ModeCase { 0200, Outcome::good }, ModeCase { 0400, Outcome::readOnly },
                           ModeCase { 0444, Outcome::readOnly }, ModeCase { 0500, Outcome::readOnly },
                           ModeCase { 0555, Outcome::readOnly }, ModeCase { 0640, Outcome::good } })
        startOnAFileOfMode (c);
}

// As a plain user (or root without the capabilities that let it read anything), a file nobody may read
// and the owner may not write is left where it is, and the last good copy used where it is; one the owner
// may write but not read is kept aside as unreadable and the last good copy put in its place.
TEST (SettingsStartup, AFileItsOwnerCannotWriteIsLeftAsItIsAsAPlainUser)
{
    const vorrels::test::ScopedFilePermissionsApply permissions;
    ASSERT_TRUE (permissions.isActive()) << "root's capabilities could not be dropped";

    for (const auto& c : { ModeCase { 0000, Outcome::readOnly }, ModeCase { 0100, Outcome::readOnly },
                           ModeCase { 0200, Outcome::restoredBackup }, ModeCase { 0400, Outcome::readOnly },
                           ModeCase { 0444, Outcome::readOnly }, ModeCase { 0500, Outcome::readOnly },
                           ModeCase { 0555, Outcome::readOnly }, ModeCase { 0640, Outcome::good } })
        startOnAFileOfMode (c);
}

// A file changed on disk during a session into one a start would refuse, and that its owner can no longer
// write: the save neither keeps it aside nor writes over it, and says why.
TEST (SettingsStartup, ASaveNeverMovesAsideAReadOnlyFile)
{
    for (const mode_t mode : { 0000u, 0100u, 0444u })
    {
        SCOPED_TRACE (octal (mode));
        Home home;
        write (home.settings(), goodFile);
        SettingsFile settings (home.settings(), vorrels::files::settingsFileOptions());
        bool toldKeptAside = false;
        settings.onKeptAside = [&] (const juce::File&) { toldKeptAside = true; };

        write (home.settings(), "<PROPERTIES><VALUE");
        ASSERT_EQ (chmod (pathOf (home.settings()).c_str(), mode), 0);
        const auto before = identityOf (home.settings());
        settings.setValue ("displayScale", "1.5");
        const auto saved = settings.saveNow();

        EXPECT_TRUE (saved.failed());
        EXPECT_TRUE (saved.getErrorMessage().contains ("read-only")) << saved.getErrorMessage();
        EXPECT_EQ (identityOf (home.settings()), before);
        EXPECT_FALSE (toldKeptAside);
        EXPECT_EQ (home.config.getNumberOfChildFiles (juce::File::findFiles, "Vorrels.settings.*-*"), 0);
    }
}

// A link can lead to another user's file, and root can write anywhere: such a file is read, never
// replaced or moved aside, good or bad.
TEST (SettingsStartup, AnotherUsersFileIsNeverReplacedOrMovedAside)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can make a file another user's";

    for (const auto* bytes : { goodFile.c_str(), "<PROPERTIES>" })
    {
        SCOPED_TRACE (bytes);
        Home home;
        const auto theirs = home.folder.getChildFile ("theirs.settings");
        write (theirs, bytes);
        ASSERT_EQ (chown (pathOf (theirs).c_str(), 12345, 12345), 0);
        link ("../theirs.settings", home.settings());
        const auto before = snapshot (home.folder);

        const auto check = startChangeAndQuit (home.settings(), "displayScale", "1.5");
        EXPECT_EQ (check.outcome, Outcome::readOnly);
        EXPECT_FALSE (check.allowsSaving());
        EXPECT_TRUE (check.userMessage().contains ("belongs to another user")) << check.userMessage();
        auto after = snapshot (home.folder);
        after.erase ("config/Vorrels.settings.backup"); // the last good copy is ours
        EXPECT_EQ (after, before);
        struct stat info {};
        ASSERT_EQ (stat (pathOf (theirs).c_str(), &info), 0);
        EXPECT_EQ (info.st_uid, 12345u);
    }
}

// Root's settings file a link into a shared sticky folder (as /tmp is): another user's link there to a
// file of root's is not followed, so the start neither calls root's file damaged nor writes anything; and
// another user's file there named like our temporary file survives the sweep, which takes only ours.
TEST (SettingsStartup, RootsStartInASharedFolderTouchesOnlyWhatIsRoots)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can act as another user here (CI runs as root)";

    Home home;
    const auto shared = home.folder.getChildFile ("tmp");
    ASSERT_TRUE (shared.createDirectory().wasOk());
    ASSERT_EQ (chmod (pathOf (shared).c_str(), 01777), 0);
    const auto roots = home.folder.getChildFile ("roots-file");
    write (roots, "not settings at all");
    const auto theirLink = shared.getChildFile ("settings-link");
    link (pathOf (roots), theirLink);
    ASSERT_EQ (lchown (pathOf (theirLink).c_str(), 12345, 12345), 0);
    link (pathOf (theirLink), home.settings());
    const auto before = snapshot (home.folder);

    const auto check = startChangeAndQuit (home.settings(), "displayScale", "1.5");
    EXPECT_EQ (check.outcome, Outcome::unresolvable);
    EXPECT_TRUE (check.userMessage().contains (theirLink.getFullPathName())) << check.userMessage();
    auto after = snapshot (home.folder);
    after.erase ("config/Vorrels.settings.backup");
    EXPECT_EQ (after, before);

    // Now the settings file is root's own, in the shared folder, beside a file of another user's.
    ASSERT_TRUE (home.settings().deleteFile());
    write (shared.getChildFile ("Vorrels.settings"), goodFile);
    link (pathOf (shared.getChildFile ("Vorrels.settings")), home.settings());
    const auto theirs = shared.getChildFile (".Vorrels_tempabc123.settings");
    const auto ours = shared.getChildFile (".Vorrels_tempdef456.settings");
    write (theirs, "theirs");
    write (ours, "ours");
    ASSERT_EQ (chown (pathOf (theirs).c_str(), 12345, 12345), 0);

    EXPECT_EQ (startChangeAndQuit (home.settings(), "displayScale", "1.5").outcome, Outcome::good);
    EXPECT_EQ (read (theirs), "theirs");
    EXPECT_FALSE (ours.exists());
    EXPECT_NE (read (shared.getChildFile ("Vorrels.settings")).find ("1.5"), std::string::npos);
}

// Root's own home where ~/.config is a plain user's, or a folder anyone may write to without the sticky
// bit, and that user links Vorrels.settings to a file of root's: root's start names the folder and why,
// calls nothing damaged and reads and writes nothing through it, and its save is refused the same way. In
// a sticky ~/.config, the kernel's link rule names the user's link. In a home of another user with no
// ~/.config yet, nothing is made.
TEST (SettingsStartup, RootStartsOnlyThroughFoldersAndLinksOfItsOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give folders and links to another user (CI runs as root)";

    constexpr uid_t user = 12345;
    const struct { const char* what; std::function<void (Home&)> arrange; bool linked; const char* why; } cases[] = {
        { "~/.config of another user", [] (Home& h) { chown (pathOf (h.config).c_str(), user, user); }, true,
          "the folder {config} belongs to the user with id 12345" },
        { "~/.config everyone may write to", [] (Home& h) { chmod (pathOf (h.config).c_str(), 0777); }, true,
          "the folder {config} may be written by everyone" },
        { "~/.config everyone may write to, sticky", [] (Home& h) { chmod (pathOf (h.config).c_str(), 01777); }, true,
          "the link {settings} belongs to another user and stands in a folder everyone may write to" },
        { "a home of another user with no ~/.config yet", [] (Home& h)
          {
              h.config.deleteRecursively();
              chown (pathOf (h.folder).c_str(), user, user);
          }, false, "the folder {home} belongs to the user with id 12345" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vorrels::test::ScopedFolder roots ("roots");
        const auto rootsFile = roots.folder.getChildFile ("some.conf");
        write (rootsFile, "not settings at all");
        Home home;
        if (c.linked)
        {
            link (pathOf (rootsFile), home.settings());
            ASSERT_EQ (lchown (pathOf (home.settings()).c_str(), user, user), 0);
        }
        c.arrange (home);
        const auto beforeHome = snapshot (home.folder);
        const auto beforeRoots = snapshot (roots.folder);

        const auto check = startChangeAndQuit (home.settings(), "displayScale", "1.5");
        EXPECT_EQ (check.outcome, Outcome::unresolvable);
        EXPECT_FALSE (check.allowsSaving());
        EXPECT_EQ (check.userMessageTitle(), "Settings file cannot be reached");
        const auto why = juce::String (c.why).replace ("{config}", home.config.getFullPathName())
                             .replace ("{settings}", home.settings().getFullPathName())
                             .replace ("{home}", home.folder.getFullPathName());
        EXPECT_TRUE (check.userMessage().contains (why)) << check.userMessage();
        EXPECT_EQ (snapshot (home.folder), beforeHome);
        EXPECT_EQ (snapshot (roots.folder), beforeRoots);
        EXPECT_EQ (read (rootsFile), "not settings at all");
    }
}

// The original kept before a rewrite is a copy of the real file's bytes (never a second name for it),
// beside the real file, whenever the rewrite drops anything.
TEST (SettingsStartup, WhatARewriteDropsIsKeptAsACopy)
{
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "a key given twice", settingsWith (value ("displayScale", "2") + value ("displayScale", "1.25")) },
        { "another element", "<PROPERTIES><OTHER/><VALUE name=\"displayScale\" val=\"1.25\"/></PROPERTIES>" },
        { "a comment", "<PROPERTIES><!-- mine --><VALUE name=\"displayScale\" val=\"1.25\"/></PROPERTIES>" },
        { "a processing instruction", "<PROPERTIES><?mine x?><VALUE name=\"displayScale\" val=\"1.25\"/></PROPERTIES>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Home home;
        const auto real = home.folder.getChildFile ("real.settings");
        write (real, c.bytes);
        link ("../real.settings", home.settings());

        const auto check = vorrels::files::prepareSettingsFile (home.settings());
        EXPECT_EQ (check.outcome, Outcome::good);
        ASSERT_EQ (check.original.getParentDirectory(), real.getParentDirectory());
        EXPECT_EQ (read (check.original), c.bytes);
        EXPECT_FALSE (check.original.isSymbolicLink());
        EXPECT_NE (read (real), c.bytes);
        struct stat a {}, b {};
        stat (pathOf (check.original).c_str(), &a);
        stat (pathOf (real).c_str(), &b);
        EXPECT_NE (a.st_ino, b.st_ino) << "a copy, not a second name";
        EXPECT_TRUE (home.settings().isSymbolicLink());
    }
}

std::string nestedText (int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i)
    {
        open += "&lt;a&gt;";
        close = "&lt;/a&gt;" + close;
    }
    return open + close;
}

// Whatever a start accepts and writes, the next start accepts unchanged (a value that would outgrow the
// limits once rewritten is left out at the first start), and a refused file is set aside, the last good
// copy untouched.
TEST (SettingsStartup, WhatAStartWritesTheNextStartReadsUnchanged)
{
    const struct
    {
        const char* what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        { "XML value kept as text, 13 deep", settingsWith (value ("x", nestedText (13))), true },
        { "XML value kept as text, 15 deep (left out)", settingsWith (value ("x", nestedText (15))), true },
        { "XML value as an element, 14 deep", "<PROPERTIES><VALUE name=\"x\">" + vorrels::test::nested (14) + "</VALUE></PROPERTIES>", true },
        { "state block with a zero byte inside", settingsWith (value ("filterState", storedStateBlock (std::string ("<PARAMS/>\0junk", 13)))), false },
        { "a real settings file", goodFile, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Home home;
        write (home.backup(), goodFile);
        write (home.settings(), c.bytes);

        const auto first = vorrels::files::prepareSettingsFile (home.settings());
        EXPECT_EQ (first.outcome, c.accepted ? Outcome::good : Outcome::restoredBackup) << first.problem;
        EXPECT_EQ (read (home.backup()), goodFile);
        const auto written = read (home.settings());

        const auto second = vorrels::files::prepareSettingsFile (home.settings());
        EXPECT_EQ (second.outcome, Outcome::good) << second.problem;
        EXPECT_EQ (read (home.settings()), written);
        EXPECT_EQ (second.properties, first.properties);
    }
}

std::string keyNumbered (const char* prefix, int i, int digits)
{
    auto n = std::to_string (i);
    return prefix + std::string ((size_t) std::max (0, digits - (int) n.size()), '0') + n;
}

std::vector<std::string> asStrings (const juce::StringArray& strings)
{
    std::vector<std::string> out;
    for (const auto& s : strings)
        out.push_back (s.toStdString());
    return out;
}

std::vector<std::string> keysNumbered (const char* prefix, int from, int to, int digits)
{
    std::vector<std::string> keys;
    for (int i = from; i < to; ++i)
        keys.push_back (keyNumbered (prefix, i, digits));
    return keys;
}

/** A canonical settings document of foreign keys with long values, exactly room bytes short of the size
    limit: the last key's value fills it. */
std::string fileJustUnderTheSizeLimit (size_t room)
{
    const auto limit = vorrels::files::settingsFileLimits().maxBytes;
    juce::StringPairArray values (false);
    for (int i = 0; i < 64; ++i)
        values.set (keyNumbered ("big", i, 2), juce::String::repeatedString ("v", 64000));

    const auto size = (size_t) vorrels::files::settingsDocumentText (values).getNumBytesAsUTF8();
    values.set ("big63", values["big63"] + juce::String::repeatedString ("v", (int) (limit - room - size)));
    return vorrels::files::settingsDocumentText (values).toStdString();
}

// What cannot be written back costs only itself: a value too deep once written as JUCE writes it is left
// out alone (an own key takes its default), and where our keys do not fit beside what is foreign in a file
// at its limits, foreign keys are left out before ours. Each time the file as it was is kept first, the
// user is told, and what survives this start survives the next ones.
TEST (SettingsStartup, WhatCannotBeWrittenBackCostsOnlyItself)
{
    VorrelsAudioProcessor processor;
    const auto sound = vorrels::test::save (processor).toBase64Encoding();

    std::string keysWithoutVal, fourThousand, tooMany;
    for (const auto& key : keysNumbered ("k", 0, 509, 3))
        keysWithoutVal += "<VALUE name=\"" + key + "\"><t" + key + "/></VALUE>";
    for (const auto& key : keysNumbered ("k", 0, vorrels::files::maximumSettingsKeys, 4))
        fourThousand += value (key, "1");
    for (const auto& key : keysNumbered ("k", 0, 5000, 4))
        tooMany += value (key, "1");

    const struct
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> leftOutAtStart, leftOutAtSave;
        std::map<std::string, juce::String> kept; ///< besides the key the session changes
        std::vector<std::string> gone;
        const char* told; ///< in the message at the start
    } cases[] = {
        { "a foreign value 15 deep once written",
          settingsWith (value ("displayScale", "1.25") + value ("filterState", sound.toStdString()) + value ("x", nestedText (15))),
          { "x" }, {}, { { "displayScale", "1.25" }, { "filterState", sound } }, { "x" }, "\"x\"" },
        { "the audio set-up 15 deep once written",
          settingsWith (value ("displayScale", "1.25") + value ("audioSetup", nestedText (15)) + value ("fav_a.xml", "1")),
          { "audioSetup" }, {}, { { "displayScale", "1.25" }, { "fav_a.xml", "1" } }, { "audioSetup" }, "audio set-up (back to its default)" },
        { "4,096 foreign keys", settingsWith (fourThousand), {}, { "k4095" }, { { "k0000", "1" }, { "k4094", "1" } }, { "k4095" }, nullptr },
        { "far more keys than fit", settingsWith (value ("displayScale", "1.25") + tooMany), keysNumbered ("k", 4095, 5000, 4), { "k4094" },
          { { "displayScale", "1.25" }, { "k4093", "1" } }, { "k4094", "k4095", "k4999" }, "and 899 other settings" },
        { "512 names, none of them \"val\"", settingsWith (keysWithoutVal), {}, { "k508" }, { { "k000", "<tk000/>" }, { "k507", "<tk507/>" } },
          { "k508" }, nullptr },
        { "4 MiB", fileJustUnderTheSizeLimit (8), {}, { "big63" }, { { "big00", juce::String::repeatedString ("v", 64000) } }, { "big63" }, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Home home;
        write (home.settings(), c.bytes);

        juce::StringArray toldAtSave;
        juce::File keptAtSave;
        {
            SettingsFile first (home.settings(), vorrels::files::settingsFileOptions());
            const auto& check = first.startupCheck();
            ASSERT_EQ (check.outcome, Outcome::good) << check.problem;
            EXPECT_EQ (asStrings (check.leftOut), c.leftOutAtStart);
            if (c.told != nullptr)
            {
                EXPECT_EQ (read (check.original), c.bytes);
                EXPECT_TRUE (check.userMessage().contains (c.told)) << check.userMessage();
                EXPECT_TRUE (check.userMessage().contains (check.original.getFullPathName())) << check.userMessage();
            }
            else
            {
                EXPECT_EQ (check.original, juce::File());
                EXPECT_EQ (check.userMessage(), "");
            }

            ASSERT_TRUE (first.keepAsLastGoodCopy().wasOk());
            const auto beforeSave = read (home.settings());
            first.onLeftOut = [&] (const juce::StringArray& leftOut, const juce::File& original)
            {
                toldAtSave = leftOut;
                keptAtSave = original;
            };
            first.setValue ("windowX", 12);
            const auto saved = first.saveNow();
            ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
            EXPECT_EQ (asStrings (toldAtSave), c.leftOutAtSave);
            if (! c.leftOutAtSave.empty())
            {
                EXPECT_EQ (read (keptAtSave), beforeSave);
            }
        }

        for (const auto* start : { "the next start", "the one after" })
        {
            SCOPED_TRACE (start);
            SettingsFile next (home.settings(), vorrels::files::settingsFileOptions());
            EXPECT_EQ (next.startupCheck().outcome, Outcome::good) << next.startupCheck().problem;
            EXPECT_TRUE (next.startupCheck().leftOut.isEmpty());
            EXPECT_EQ (next.startupCheck().userMessage(), "");
            EXPECT_EQ (next.getValue ("windowX"), "12");
            for (const auto& [key, expected] : c.kept)
                EXPECT_EQ (next.getValue (key), expected) << key;
            for (const auto& key : c.gone)
                EXPECT_FALSE (next.containsKey (key)) << key;
        }
    }
}

// The processor and the start-up check read a state block with the same function: they never disagree.
TEST (SettingsStartup, TheCheckAndTheProcessorReadAStateBlockAlike)
{
    VorrelsAudioProcessor processor;
    juce::MemoryBlock real;
    processor.getStateInformation (real);
    const auto text = std::string (static_cast<const char*> (real.getData()) + 8, real.getSize() - 9);

    const struct
    {
        const char* what;
        std::string block;
    } cases[] = {
        { "the real block", std::string (static_cast<const char*> (real.getData()), real.getSize()) },
        { "a zero byte inside the text", [&]
          {
              auto b = std::string (static_cast<const char*> (real.getData()), real.getSize());
              b[8 + text.size() / 2] = 0;
              return b;
          }() },
        { "the length word short by half", [&]
          {
              auto b = std::string (static_cast<const char*> (real.getData()), real.getSize());
              const auto half = (juce::uint32) text.size() / 2;
              std::memcpy (b.data() + 4, &half, 4);
              return b;
          }() },
        { "the length word past the end", [&]
          {
              auto b = std::string (static_cast<const char*> (real.getData()), real.getSize());
              const juce::uint32 huge = 0x7fffffff;
              std::memcpy (b.data() + 4, &huge, 4);
              return b;
          }() },
        { "trailing zero bytes", std::string (static_cast<const char*> (real.getData()), real.getSize()) + std::string (5, '\0') },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto encoded = juce::MemoryBlock (c.block.data(), c.block.size()).toBase64Encoding().toStdString();
        const auto settings = settingsWith (value ("filterState", encoded));
        const auto problem = vorrels::files::readSettingsDocument (settings.data(), settings.size()).problem;
        const auto refusal = processor.checkStateInformation (c.block.data(), (int) c.block.size());
        const bool processorTakesIt = refusal == VorrelsAudioProcessor::StateRefusal::none
                                      || refusal == VorrelsAudioProcessor::StateRefusal::notAState;
        EXPECT_EQ (problem.isEmpty(), processorTakesIt) << problem;
    }
}

// Real files hold a few dozen keys: of a file of 180,000, ours and as many more as a file may hold are
// kept, the rest left out with the original kept, and quickly (one pass, no look-up per key).
TEST (SettingsStartup, AFileOfFarTooManyKeysKeepsOursAndWhatFits)
{
    std::string values = value ("displayScale", "1.25");
    for (int i = 0; i < 180000; ++i)
        values += "<VALUE name=\"" + std::to_string (i) + "\"/>";

    Home home;
    write (home.settings(), settingsWith (values));
    const auto check = vorrels::files::prepareSettingsFile (home.settings());
    EXPECT_EQ (check.outcome, Outcome::good) << check.problem;
    EXPECT_EQ (check.properties.size(), vorrels::files::maximumSettingsKeys);
    EXPECT_EQ (check.properties["displayScale"], "1.25");
    EXPECT_EQ (check.leftOut.size(), 180001 - vorrels::files::maximumSettingsKeys);
    EXPECT_EQ (read (check.original), settingsWith (values));
    EXPECT_TRUE (check.userMessage().contains ("other settings")) << check.userMessage();

    std::string allowed;
    for (int i = 0; i < vorrels::files::maximumSettingsKeys; ++i)
        allowed += "<VALUE name=\"k" + std::to_string (i) + "\" val=\"1\"/>";
    write (home.settings(), settingsWith (allowed));
    EXPECT_EQ (vorrels::files::prepareSettingsFile (home.settings()).outcome, Outcome::good);
}

//==============================================================================
// The last good copy: every file that cannot be used is replaced by it and the user told; an unusable copy
// is never set aside in silence; a message that sets aside both names both.
TEST (SettingsStartup, TheLastGoodCopyRulesHoldForEveryUnusableFile)
{
    {
        SCOPED_TRACE ("no file, a damaged copy");
        Home home;
        write (home.backup(), "<PROPERTIES>");
        const auto check = vorrels::files::prepareSettingsFile (home.settings());
        EXPECT_EQ (check.outcome, Outcome::good);
        EXPECT_TRUE (check.backupMovedAside.existsAsFile());
        EXPECT_TRUE (check.userMessage().contains (check.backupMovedAside.getFullPathName())) << check.userMessage();
    }
    {
        SCOPED_TRACE ("no file, an unreadable copy its owner can write");
        Home home;
        write (home.backup(), goodFile);
        ASSERT_EQ (chmod (pathOf (home.backup()).c_str(), 0200), 0);
        const auto check = [&]
        {
            const vorrels::test::ScopedFilePermissionsApply permissions;
            return vorrels::files::prepareSettingsFile (home.settings());
        }();
        EXPECT_TRUE (check.backupMovedAside.getFileName().contains (".unreadable-")) << check.backupMovedAside.getFullPathName();
        EXPECT_TRUE (check.userMessage().contains (check.backupMovedAside.getFullPathName())) << check.userMessage();
    }
    {
        SCOPED_TRACE ("no file, an unreadable copy its owner cannot write");
        Home home;
        write (home.backup(), goodFile);
        ASSERT_EQ (chmod (pathOf (home.backup()).c_str(), 0), 0);
        const auto before = identityOf (home.backup());
        const auto check = [&]
        {
            const vorrels::test::ScopedFilePermissionsApply permissions;
            return vorrels::files::prepareSettingsFile (home.settings());
        }();
        EXPECT_EQ (check.backupMovedAside, juce::File());
        EXPECT_EQ (identityOf (home.backup()), before);
        EXPECT_TRUE (check.userMessage().contains ("read-only, so it was left as it is")) << check.userMessage();
        EXPECT_TRUE (check.userMessage().contains (home.backup().getFullPathName())) << check.userMessage();
    }
    {
        SCOPED_TRACE ("no file, a pipe for the copy");
        Home home;
        ASSERT_EQ (mkfifo (pathOf (home.backup()).c_str(), 0600), 0);
        const auto check = vorrels::files::prepareSettingsFile (home.settings());
        EXPECT_TRUE (check.userMessage().contains (home.backup().getFullPathName())) << check.userMessage();
        struct stat info {};
        ASSERT_EQ (lstat (pathOf (home.backup()).c_str(), &info), 0);
        EXPECT_TRUE (S_ISFIFO (info.st_mode));
    }
    {
        SCOPED_TRACE ("a damaged file and a damaged copy");
        Home home;
        write (home.settings(), "<PROPERTIES>");
        write (home.backup(), "<PROPERTIES><");
        const auto check = vorrels::files::prepareSettingsFile (home.settings());
        EXPECT_EQ (check.outcome, Outcome::startedWithDefaults);
        EXPECT_TRUE (check.userMessage().contains (check.movedAside.getFullPathName())) << check.userMessage();
        EXPECT_TRUE (check.userMessage().contains (check.backupMovedAside.getFullPathName())) << check.userMessage();
    }
    {
        SCOPED_TRACE ("an unreadable file its owner can write and a good copy");
        Home home;
        write (home.settings(), goodFile);
        write (home.backup(), settingsWith (value ("displayScale", "1.5")));
        ASSERT_EQ (chmod (pathOf (home.settings()).c_str(), 0200), 0);
        const auto check = [&]
        {
            const vorrels::test::ScopedFilePermissionsApply permissions;
            return vorrels::files::prepareSettingsFile (home.settings());
        }();
        EXPECT_EQ (check.outcome, Outcome::restoredBackup);
        EXPECT_EQ (check.properties["displayScale"], "1.5");
        EXPECT_TRUE (check.userMessage().isNotEmpty());
    }
    {
        SCOPED_TRACE ("a folder at the copy's place");
        Home home;
        write (home.settings(), goodFile);
        ASSERT_TRUE (home.backup().createDirectory().wasOk());
        SettingsFile settings (home.settings(), vorrels::files::settingsFileOptions());
        const auto kept = settings.keepAsLastGoodCopy();
        EXPECT_TRUE (kept.failed());
        EXPECT_TRUE (kept.getErrorMessage().contains (home.backup().getFullPathName())) << kept.getErrorMessage();
        EXPECT_TRUE (home.backup().isDirectory());
    }
}

// Messages name the real place behind a link and the real cause, with the system's words as a clause.
TEST (SettingsStartup, MessagesNameTheRealPlaceAndCause)
{
    Home home;
    const auto hidden = home.folder.getChildFile ("elsewhere");
    ASSERT_TRUE (hidden.createDirectory().wasOk());
    link ("../elsewhere/Vorrels.settings", home.settings());
    write (hidden.getChildFile ("Vorrels.settings"), "<PROPERTIES>");
    const auto check = vorrels::files::prepareSettingsFile (home.settings());
    EXPECT_TRUE (check.userMessage().contains (hidden.getChildFile ("Vorrels.settings").getFullPathName())) << check.userMessage();

    // A preset folder that is a file: the message names it.
    const auto blocked = home.folder.getChildFile ("Vorrels");
    write (blocked, "x");
    const auto saved = vorrels::files::replaceFileSafely (blocked.getChildFile ("User/a.xml"), juce::String ("x"));
    EXPECT_TRUE (saved.getErrorMessage().contains (blocked.getFullPathName())) << saved.getErrorMessage();

    // No capital letter in the middle of a sentence.
    EXPECT_EQ (vorrels::files::describeError (EIO), "input/output error");
}

//==============================================================================
// Two copies of the application on one account: each keeps what the other changed.
TEST (SettingsStartup, ACopyThatQuitsLaterKeepsTheOthersChanges)
{
    Home home;
    write (home.settings(), goodFile);
    SettingsFile a (home.settings(), vorrels::files::settingsFileOptions());
    SettingsFile b (home.settings(), vorrels::files::settingsFileOptions());

    a.setValue ("displayScale", "1.5");
    ASSERT_TRUE (a.saveNow().wasOk());
    b.setValue ("fav_b.xml", "1");
    b.removeValue ("fav_a.xml");
    ASSERT_TRUE (b.saveNow().wasOk());

    SettingsFile after (home.settings(), vorrels::files::settingsFileOptions());
    EXPECT_EQ (after.getValue ("displayScale"), "1.5");
    EXPECT_EQ (after.getValue ("fav_b.xml"), "1");
    EXPECT_FALSE (after.containsKey ("fav_a.xml"));
}

// The wrapper writes the sound at every quit, changed or not. Two copies started on a file without one:
// the copy that never changed its sound keeps the one the other saved (also after a save of its own
// that the file had no sound for yet), and a sound it did change is saved.
TEST (SettingsStartup, ACopyThatNeverChangedTheSoundKeepsTheOthers)
{
    Home home;
    write (home.settings(), goodFile);
    SettingsFile a (home.settings(), vorrels::files::settingsFileOptions());
    SettingsFile b (home.settings(), vorrels::files::settingsFileOptions());
    a.startedWith ("filterState", "5.default");
    b.startedWith ("filterState", "5.default");

    b.setValue ("displayScale", "0.75");
    ASSERT_TRUE (b.saveNow().wasOk());
    a.setValue ("filterState", "5.stepped");
    ASSERT_TRUE (a.saveNow().wasOk());
    b.setValue ("filterState", "5.default"); // b quits
    ASSERT_TRUE (b.saveNow().wasOk());
    EXPECT_EQ (SettingsFile (home.settings(), vorrels::files::settingsFileOptions()).getValue ("filterState"), "5.stepped");
    EXPECT_EQ (SettingsFile (home.settings(), vorrels::files::settingsFileOptions()).getValue ("displayScale"), "0.75");

    b.setValue ("filterState", "5.changed");
    ASSERT_TRUE (b.saveNow().wasOk());
    EXPECT_EQ (SettingsFile (home.settings(), vorrels::files::settingsFileOptions()).getValue ("filterState"), "5.changed");
}

// A save waits for another copy's save, but a lock another program never lets go of fails the save
// with its reason instead of freezing the window.
TEST (SettingsStartup, ALockHeldForeverFailsTheSaveInsteadOfHanging)
{
    Home home;
    write (home.settings(), goodFile);
    SettingsFile settings (home.settings(), vorrels::files::settingsFileOptions());
    const auto before = read (home.settings());

    const int held = open (pathOf (home.config).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ (flock (held, LOCK_EX), 0);

    settings.setValue ("displayScale", "1.5");
    auto saving = std::async (std::launch::async, [&settings] { return settings.saveNow(); });
    const bool finished = saving.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    close (held); // lets a hanging save go on, so that the test ends either way
    ASSERT_TRUE (finished) << "the save waited for the lock without end";

    const auto saved = saving.get();
    EXPECT_TRUE (saved.failed());
    // Who holds it is not known: the message says only how long it stayed locked.
    EXPECT_EQ (saved.getErrorMessage(), "Could not save \"Vorrels.settings\": the folder " + home.config.getFullPathName()
                                            + " stayed locked for 3 seconds.");
    EXPECT_EQ (read (home.settings()), before);
}

/** Whether a copy waits for the folder's lock: it shows itself in the queue, a byte-range lock on the
    folder (/proc/locks: "1: OFDLCK ADVISORY READ -1 08:01:1234 4294967296 4294967296"). */
bool aCopyWaitsFor (const juce::File& folder)
{
    struct stat info {};
    if (stat (pathOf (folder).c_str(), &info) != 0)
        return false;
    char id[64];
    std::snprintf (id, sizeof (id), " %02x:%02x:%lu ", major (info.st_dev), minor (info.st_dev), (unsigned long) info.st_ino);
    std::ifstream locks ("/proc/locks");
    for (std::string line; std::getline (locks, line);)
        if (line.find ("OFDLCK") != std::string::npos && line.find (id) != std::string::npos)
            return true;
    return false;
}

// A start waits for another copy that is changing the file: it reads what that copy leaves, and never
// sets aside a file the other has just put right.
TEST (SettingsStartup, AStartTakesTurnsWithAnotherCopy)
{
    Home home;
    write (home.settings(), "<PROPERTIES><VALUE");
    write (home.backup(), goodFile);

    // Written beforehand: the start waits for the lock only so long, and a loaded disk's flush could
    // outlast that while the lock is held.
    const auto incoming = home.config.getParentDirectory().getChildFile ("incoming.settings");
    write (incoming, goodFile);

    const int held = open (pathOf (home.config).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ (flock (held, LOCK_EX), 0);
    auto starting = std::async (std::launch::async, [&home] { return vorrels::files::prepareSettingsFile (home.settings()); });

    // Once the start waits (it shows itself in the folder's queue), the other copy, holding the lock, puts
    // the last good copy in place.
    const auto gaveUpAt = std::chrono::steady_clock::now() + std::chrono::minutes (1);
    bool waits = false;
    while (! (waits = aCopyWaitsFor (home.config)) && std::chrono::steady_clock::now() < gaveUpAt)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    EXPECT_TRUE (waits) << "the start did not wait for the lock";
    EXPECT_EQ (std::rename (pathOf (incoming).c_str(), pathOf (home.settings()).c_str()), 0);
    close (held);

    const auto check = starting.get();
    EXPECT_EQ (check.outcome, Outcome::good) << check.userMessage();
    EXPECT_EQ (check.properties["displayScale"], "1.25");
    EXPECT_EQ (home.config.getNumberOfChildFiles (juce::File::findFiles, "*.damaged-*"), 0);
}

// The file changed on disk during a session into one a start would refuse (a hand edit with a typo, junk
// appended past the size limit): a save keeps it aside, as a start does, before it writes.
TEST (SettingsStartup, ASaveKeepsAsideAFileChangedIntoOneAStartRefuses)
{
    const std::string handEdited = settingsWith (value ("displayScale", "1.25") + "  <VALUE name=\"mine\" val=\"kept\">\n");
    const std::string appended = goodFile + std::string (5 * 1024 * 1024, ' ');
    for (const auto& onDisk : { handEdited, appended })
    {
        SCOPED_TRACE (onDisk.size());
        Home home;
        write (home.settings(), goodFile);
        SettingsFile settings (home.settings(), vorrels::files::settingsFileOptions());
        juce::Array<juce::File> told;
        settings.onKeptAside = [&] (const juce::File& keptAs) { told.add (keptAs); };

        write (home.settings(), onDisk);
        settings.setValue ("displayScale", "1.5");
        ASSERT_TRUE (settings.saveNow().wasOk());

        const auto kept = home.config.findChildFiles (juce::File::findFiles, false, "Vorrels.settings.damaged-*");
        ASSERT_EQ (kept.size(), 1);
        EXPECT_TRUE (read (kept[0]) == onDisk);
        EXPECT_EQ (told, kept) << "the user is told where it is kept";
        EXPECT_EQ (SettingsFile (home.settings(), vorrels::files::settingsFileOptions()).getValue ("displayScale"), "1.5");
    }
}

// The sweep of leftovers never removes a temporary file a live save holds locked.
TEST (SettingsStartup, TheSweepLeavesALiveSavesTemporaryFile)
{
    Home home;
    const auto live = home.config.getChildFile (".Vorrels_tempLiVe12.settings");
    const auto dead = home.config.getChildFile (".Vorrels_tempDeAd12.settings");
    write (live, "writing");
    write (dead, "left");
    const int held = open (pathOf (live).c_str(), O_RDONLY);
    ASSERT_EQ (flock (held, LOCK_EX), 0);

    EXPECT_EQ (vorrels::files::removeLeftoverTemporaryFiles (home.config, "Vorrels.settings"), 1);
    EXPECT_TRUE (live.existsAsFile());
    EXPECT_FALSE (dead.exists());
    close (held);
}

// Two processes saving the same file in a loop: no save fails because of the other, no change is lost.
constexpr int savesPerCopy = 200;

TEST (SettingsStartup, TwoCopiesSavingInALoopLoseNothing)
{
    if (const char* child = std::getenv ("VORRELS_SAVING_COPY"))
    {
        // One copy: each save sets its own next key, as a user's changes do.
        SettingsFile settings (juce::File (std::getenv ("VORRELS_SAVING_FILE")), vorrels::files::settingsFileOptions());
        for (int i = 0; i < savesPerCopy; ++i)
        {
            settings.setValue (juce::String (child) + "_" + juce::String (i), i);
            const auto saved = settings.saveNow();
            ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
        }
        return;
    }

    Home home;
    write (home.settings(), goodFile);
    char self[4096] {};
    ASSERT_GT (readlink ("/proc/self/exe", self, sizeof (self) - 1), 0);

    std::vector<pid_t> copies;
    for (const auto* name : { "a", "b" })
    {
        const pid_t pid = fork();
        ASSERT_GE (pid, 0);
        if (pid == 0)
        {
            setenv ("VORRELS_SAVING_COPY", name, 1);
            setenv ("VORRELS_SAVING_FILE", pathOf (home.settings()).c_str(), 1);
            execl (self, self, "--gtest_filter=SettingsStartup.TwoCopiesSavingInALoopLoseNothing", (char*) nullptr);
            _exit (127);
        }
        copies.push_back (pid);
    }

    for (const auto pid : copies)
    {
        int status = 0;
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "a copy failed a save";
    }

    SettingsFile after (home.settings(), vorrels::files::settingsFileOptions());
    for (const auto* name : { "a", "b" })
        for (int i = 0; i < savesPerCopy; ++i)
            EXPECT_TRUE (after.containsKey (juce::String (name) + "_" + juce::String (i))) << name << i;
    EXPECT_EQ (after.getValue ("displayScale"), "1.25");
}
} // namespace

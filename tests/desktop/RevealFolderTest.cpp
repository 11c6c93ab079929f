// "Reveal user folder" with real child processes: a fake desktop opener on PATH that works, fails or
// dies, and a PATH with none. The user is told when the folder could not be shown, and no child is left
// defunct.
#include "ui/editor/Editor.h"
#include "desktop/RevealFolder.h"
#include "files/NameBytes.h"
#include "presets/UserPresetFiles.h"

#include "support/MessageLoop.h"
#include "support/ScopedFolder.h"
#include "support/ScopedSettingsHome.h"
#include "ui/UiTestBench.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

#include <csignal>

#include <unistd.h>

using vorrels::test::runMessagesUntil;
using vorrels::test::ScopedFolder;

namespace
{
/** Process ids of this process's openers that have ended and were never waited for. Only the opener
    counts: the framework's own short-lived helpers (its display-scale query) are not ours to reap. */
std::set<int> defunctChildren()
{
    std::set<int> found;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();
        if (pid <= 0)
            continue;

        juce::StringArray lines;
        lines.addLines (entry.getFile().getChildFile ("status").loadFileAsString());
        bool defunct = false, ours = false, opener = false;

        for (const auto& line : lines)
        {
            if (line.startsWith ("Name:"))
                opener = line.fromFirstOccurrenceOf (":", false, false).trim() == "xdg-open";
            if (line.startsWith ("State:"))
                defunct = line.fromFirstOccurrenceOf (":", false, false).trim().startsWith ("Z");
            if (line.startsWith ("PPid:"))
                ours = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue() == (int) getpid();
        }

        if (defunct && ours && opener)
            found.insert (pid);
    }

    return found;
}

/** PATH holds only a folder of this test's own, where fake openers are written. */
struct FakeOpeners : ::testing::Test
{
    ScopedFolder temp;
    juce::File bin = temp.folder.getChildFile ("bin");
    juce::File folder = temp.folder.getChildFile ("User presets"); // a space: one argument all the same
    juce::File said = temp.folder.getChildFile ("said");
    std::string previousPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    std::set<int> defunctBefore = defunctChildren();

    FakeOpeners()
    {
        bin.createDirectory();
        setenv ("PATH", bin.getFullPathName().toRawUTF8(), 1);
    }

    ~FakeOpeners() override { setenv ("PATH", previousPath.c_str(), 1); }

    void opener (const juce::String& body, bool executable = true)
    {
        const auto file = bin.getChildFile ("xdg-open");
        file.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
        file.setExecutePermission (executable);
    }

    /** Reveals the folder through the desktop's opener and waits for its answer. */
    juce::Result openAndWait()
    {
        std::optional<juce::Result> outcome;
        vorrels::desktop::openWithDesktop (folder, [&] (const juce::Result& r) { outcome = r; });
        EXPECT_TRUE (runMessagesUntil ([&] { return outcome.has_value(); }, 20000));
        return outcome.value_or (juce::Result::fail ("no answer"));
    }

    int newDefunctChildren() const
    {
        int count = 0;
        for (auto pid : defunctChildren())
            count += defunctBefore.count (pid) == 0 ? 1 : 0;
        return count;
    }

    void expectNoNewDefunctChild() const { EXPECT_EQ (newDefunctChildren(), 0); }
};
} // namespace

TEST_F (FakeOpeners, TheOpenerGetsTheFolderAsItsOneArgumentAndIsWaitedFor)
{
    folder.createDirectory();
    opener ("printf '%s|%s' \"$#\" \"$1\" > '" + said.getFullPathName() + "'\nexit 0");

    EXPECT_TRUE (openAndWait().wasOk());
    EXPECT_EQ (said.loadFileAsString(), "1|" + folder.getFullPathName());
    expectNoNewDefunctChild();
}

TEST_F (FakeOpeners, EachWayOfNotShowingTheFolderIsTold)
{
    const struct
    {
        const char* opener; // the script's body; null: no opener on PATH
        bool executable;
        const char* words;  // how the reason ends
    } cases[] = {
        { nullptr, true, "no program to show folders was found (xdg-open is not installed)." },
        { "exit 3", true, "xdg-open found no way to show it (exit code 3)." },
        { "exit 4", true, "xdg-open found no way to show it (exit code 4)." },
        { "kill -KILL $$", true, "xdg-open was ended by signal 9." },
        { "exit 0", false, "xdg-open could not be started: Permission denied." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.opener != nullptr ? c.opener : "no opener");
        bin.deleteRecursively();
        bin.createDirectory();
        if (c.opener != nullptr)
            opener (c.opener, c.executable);

        const auto result = openAndWait();
        EXPECT_TRUE (result.failed());
        EXPECT_EQ (result.getErrorMessage(), c.words);
    }

    expectNoNewDefunctChild();
}

TEST_F (FakeOpeners, AnOpenerThatTakesLongDoesNotHoldTheCaller)
{
    // The opener waits until the test lets it go; the caller has its answer only then.
    const auto release = temp.folder.getChildFile ("release");
    opener ("while [ ! -e '" + release.getFullPathName() + "' ]; do /bin/sleep 0.05; done\nexit 5");

    std::optional<juce::Result> outcome;
    vorrels::desktop::openWithDesktop (folder, [&] (const juce::Result& r) { outcome = r; });
    EXPECT_FALSE (outcome.has_value()); // returned without waiting for the child

    release.create();
    ASSERT_TRUE (runMessagesUntil ([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ (outcome->getErrorMessage(), "xdg-open found no way to show it (exit code 5).");
    expectNoNewDefunctChild();
}

// The opener is a program of its own: a session and process group of its own (Ctrl-C in our terminal
// does not reach it), and only the standard descriptors, though this process holds some without
// close-on-exec (JUCE's message queue, and a pipe made here).
TEST_F (FakeOpeners, TheOpenerRunsInASessionOfItsOwnWithOnlyTheStandardDescriptors)
{
    int inheritable[2];
    ASSERT_EQ (pipe (inheritable), 0);
    const auto pidFile = temp.folder.getChildFile ("pid");
    opener ("echo $$ > '" + pidFile.getFullPathName() + "'\nexec /bin/sleep 30");

    std::optional<juce::Result> outcome;
    vorrels::desktop::openWithDesktop (folder, [&] (const juce::Result& r) { outcome = r; });
    int pid = 0;
    const auto procFile = [&pid] (const char* name)
    { return juce::File ("/proc/" + juce::String (pid) + "/" + name); };
    ASSERT_TRUE (runMessagesUntil ([&]
    {
        pid = pidFile.loadFileAsString().trim().getIntValue();
        return pid > 0 && procFile ("cmdline").loadFileAsString().startsWith ("/bin/sleep");
    }, 20000));

    // /proc/<pid>/stat: "pid (name) state ppid pgrp session ..."
    const auto stat = procFile ("stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), true);
    ASSERT_GE (fields.size(), 4);
    EXPECT_EQ (fields[2].getIntValue(), pid);  // the leader of its process group
    EXPECT_EQ (fields[3].getIntValue(), pid);  // and of its session
    EXPECT_NE (fields[3].getIntValue(), (int) getsid (0));

    // Read once the program sleeps: its start opens files of its own for a moment (the loader's libraries,
    // the locale), which a loaded machine draws out. A leaked descriptor is still there then.
    const auto sleeping = [&]
    {
        const auto call = procFile ("syscall").loadFileAsString().upToFirstOccurrenceOf (" ", false, false);
        return procFile ("wchan").loadFileAsString().contains ("nanosleep") || call == "35" || call == "230";
    };
    const std::set<juce::String> standard { "0", "1", "2" };
    std::set<juce::String> descriptors;
    ASSERT_TRUE (runMessagesUntil ([&]
    {
        if (! sleeping())
            return false;
        descriptors.clear();
        for (const auto& entry :
             juce::RangedDirectoryIterator (procFile ("fd"), false, "*", juce::File::findFilesAndDirectories))
            descriptors.insert (entry.getFile().getFileName());
        return sleeping(); // the same state all through the listing
    }, 20000)) << "the opener never went to sleep";
    EXPECT_EQ (descriptors, standard);

    // Still this process's child: ended, it is waited for and told.
    kill (pid, SIGTERM);
    ASSERT_TRUE (runMessagesUntil ([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ (outcome->getErrorMessage(), "xdg-open was ended by signal 15.");
    expectNoNewDefunctChild();
    close (inheritable[0]);
    close (inheritable[1]);
}

TEST_F (FakeOpeners, RevealCreatesTheFolderAndTellsOnlyFailures)
{
    ASSERT_FALSE (folder.exists());
    opener ("exit 0");

    std::vector<juce::String> told;
    std::vector<juce::File> shown;
    const auto record = [&] (const juce::Result& r) { told.push_back (r.getErrorMessage()); };
    const vorrels::desktop::FolderOpener byHand = [&] (const juce::File& f, vorrels::desktop::RevealDone done)
    {
        shown.push_back (f);
        done (juce::Result::ok());
    };

    EXPECT_TRUE (vorrels::desktop::revealFolder (folder, record, byHand));
    EXPECT_TRUE (folder.isDirectory());
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0], folder);
    EXPECT_TRUE (told.empty());

    // A plain file where the folder should be, and no name at all: told at once, nothing opened.
    const auto plainFile = temp.folder.getChildFile ("plain");
    plainFile.create();
    EXPECT_FALSE (vorrels::desktop::revealFolder (plainFile, record, byHand));
    EXPECT_FALSE (vorrels::desktop::revealFolder (juce::File(), record, byHand));
    EXPECT_EQ (shown.size(), 1u);
    EXPECT_EQ (told, (std::vector<juce::String> { "it could not be created.", "the folder has no name." }));
}

// A folder under a home named in Latin-1: made, and handed to the opener, as the kernel's bytes (JUCE's
// own text would cut the name and take the "/" after it along).
TEST_F (FakeOpeners, AFolderWhoseNameIsNotUtf8IsMadeAndHandedOnAsItsBytes)
{
    const auto parent = vorrels::files::bytesOf (temp.folder) + "/caf\xe9";
    const auto user = parent + "/User";
    opener ("printf '%s' \"$1\" > '" + said.getFullPathName() + "'\nexit 0");

    std::vector<juce::String> told;
    std::optional<juce::Result> outcome;
    EXPECT_TRUE (vorrels::desktop::revealFolder (vorrels::files::fileOfBytes (user),
                                                 [&] (const juce::Result& r) { told.push_back (r.getErrorMessage()); },
                                                 [&] (const juce::File& f, vorrels::desktop::RevealDone)
                                                 { vorrels::desktop::openWithDesktop (f, [&] (const juce::Result& r) { outcome = r; }); }));
    ASSERT_TRUE (runMessagesUntil ([&] { return outcome.has_value(); }, 20000));
    EXPECT_TRUE (outcome->wasOk()) << outcome->getErrorMessage();
    EXPECT_TRUE (told.empty());
    EXPECT_TRUE (std::filesystem::is_directory (user));

    std::ifstream in (said.getFullPathName().toStdString(), std::ios::binary);
    EXPECT_EQ (std::string (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>()), user);
    std::filesystem::remove_all (parent);
}

TEST_F (FakeOpeners, TheEditorSaysItCouldNotOpenTheFolderWithItsPath)
{
    vorrels::test::ScopedSettingsHome home;
    vorrels::test::UiTestBench bench;
    auto editor = std::make_unique<vorrels::ui::Editor> (bench.processor);
    const auto userFolder = vorrels::presets::userPresetFolder();

    // Nothing opens folders on this machine.
    editor->revealUserPresetFolder();
    ASSERT_TRUE (runMessagesUntil ([&] { return editor->getNotice().getMessage().isNotEmpty(); }, 20000));
    EXPECT_EQ (editor->getNotice().getMessage(),
               "Could not open the folder " + userFolder.getFullPathName()
                   + ": no program to show folders was found (xdg-open is not installed).");
    EXPECT_TRUE (userFolder.isDirectory());
    editor->getNotice().dismiss();

    // An opener that finds no file manager.
    opener ("exit 3");
    editor->revealUserPresetFolder();
    ASSERT_TRUE (runMessagesUntil ([&] { return editor->getNotice().getMessage().isNotEmpty(); }, 20000));
    EXPECT_TRUE (editor->getNotice().getMessage().contains (userFolder.getFullPathName()));
    EXPECT_TRUE (editor->getNotice().getMessage().endsWith ("(exit code 3)."));
    editor->getNotice().dismiss();

    // One that works: nothing is said. The answer comes from the child's end, which the flag file shows.
    opener (": > '" + said.getFullPathName() + "'\nexit 0");
    editor->revealUserPresetFolder();
    ASSERT_TRUE (runMessagesUntil ([&] { return said.exists(); }, 20000));
    runMessagesUntil ([] { return false; }, 300);
    EXPECT_TRUE (editor->getNotice().getMessage().isEmpty());

    // Closed before the child ends: the late answer goes nowhere, and the child is still waited for.
    const auto ending = temp.folder.getChildFile ("ending");
    opener ("/bin/sleep 0.3\n: > '" + ending.getFullPathName() + "'\nexit 3");
    editor->revealUserPresetFolder();
    editor = nullptr;
    ASSERT_TRUE (runMessagesUntil ([&] { return ending.exists(); }, 20000));
    // A child that is never waited for stays defunct for good; one that is, goes within moments.
    EXPECT_TRUE (runMessagesUntil ([&] { return newDefunctChildren() == 0; }, 5000));
}

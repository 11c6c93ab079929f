/*
 * Tests replaceFileSafely, the save routine, from outside. A good save leaves the target holding
 * exactly the given bytes. Refused targets return a "Could not save" message. Saves cut short by a
 * file size limit or a nearly full tmpfs keep the old contents. Each test works in its own
 * ScopedFolder, so strayFiles can treat any name other than the target as something the save left
 * behind.
 */
#include "core/SafeFileWrite.h"
#include "support/FailingWrites.h"
#include "support/ScopedFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace
{
juce::String bigText (int bytes)
{
    // bytes / 16 copies of a 16-character string, so the length is rounded down to a multiple of
    // 16: bigText (3000) is 187 copies, 2992 bytes, and bigText (65536) is exactly 65536 bytes.
    return juce::String::repeatedString ("0123456789abcdef", bytes / 16);
}

/** Everything in the folder but the target: a failed or finished save leaves no temporary file. */
juce::StringArray strayFiles (const juce::File& target)
{
    juce::StringArray names;
    // The search is not recursive and takes files and folders alike, so a temporary file or folder
    // beside the target is reported by name, but anything inside a subfolder is not.
    for (const auto& f : target.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (f != target)
            names.add (f.getFileName());
    return names;
}

TEST (SafeFileWrite, ReplacesTheTargetWithExactlyTheBytesGiven)
{
    vorrels::test::ScopedFolder scope ("save");
    const auto target = scope.folder.getChildFile ("preset.xml");

    ASSERT_TRUE (vorrels::core::replaceFileSafely (target, juce::String ("first")).wasOk());
    // The character beyond ASCII makes the UTF-8 byte count differ from the character count, so
    // the size check below proves the file holds UTF-8 bytes and not one byte per character.
    const auto text = bigText (100000) + juce::String::fromUTF8 ("\xE2\x80\xA2");
    const auto result = vorrels::core::replaceFileSafely (target, text);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();

    EXPECT_EQ (target.loadFileAsString(), text);
    EXPECT_EQ (target.getSize(), (juce::int64) text.getNumBytesAsUTF8());
    EXPECT_TRUE (strayFiles (target).isEmpty()) << strayFiles (target).joinIntoString (", ");
}

TEST (SafeFileWrite, RefusesTargetsThatCannotBeWritten)
{
    vorrels::test::ScopedFolder scope ("save");
    // Each case pairs a label for failure output with a target and the start of the expected
    // message. Only the missing-folder case fixes the whole wording; the other two check just the
    // shared prefix.
    const struct { const char* what; juce::File target; const char* message; } cases[] = {
        { "missing folder", scope.folder.getChildFile ("none/preset.xml"), "Could not save \"preset.xml\": the folder does not exist." },
        { "a folder", scope.folder, "Could not save" },
        { "no name", juce::File(), "Could not save" },
    };

    for (const auto& c : cases)
    {
        const auto result = vorrels::core::replaceFileSafely (c.target, juce::String ("text"));
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.message)) << c.what << ": " << result.getErrorMessage();
    }
    // Trying to save onto the folder itself must leave that folder in place.
    EXPECT_TRUE (scope.folder.isDirectory());
}

// A write that the system cuts off part-way (a file size limit, as a full disk would): the old file
// stays whole and the failure is reported.
TEST (SafeFileWrite, AWriteCutOffPartWayKeepsTheOldFile)
{
    vorrels::test::ScopedFolder scope ("save");
    const auto target = scope.folder.getChildFile ("preset.xml");
    const auto good = bigText (3000);
    ASSERT_TRUE (vorrels::core::replaceFileSafely (target, good).wasOk());

    // The lambda scopes the limit, so it is lifted as soon as replaceFileSafely returns and before
    // the checks below read the file back.
    const auto result = [&]
    {
        // 4096 bytes is above the 2992-byte file already saved but far below the 65536-byte
        // replacement, so the new write starts and is then cut off part-way.
        const vorrels::test::ScopedFileSizeLimit limit (4096);
        EXPECT_TRUE (limit.isActive());
        return vorrels::core::replaceFileSafely (target, bigText (65536));
    }();

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Could not save \"preset.xml\": the disk is full.");
    EXPECT_EQ (target.loadFileAsString(), good);
    EXPECT_TRUE (strayFiles (target).isEmpty()) << strayFiles (target).joinIntoString (", ");
}

// A real nearly full file system, where this machine lets the test mount one.
TEST (SafeFileWrite, ANearlyFullDiskKeepsTheOldFile)
{
    vorrels::test::ScopedFolder scope ("save");
    vorrels::test::ScopedTmpfs tmpfs (scope.folder);
    if (! tmpfs.isMounted())
        GTEST_SKIP() << "no tmpfs mount here";

    const auto target = scope.folder.getChildFile ("preset.xml");
    const auto good = bigText (8192);
    // This first save of 8192 bytes (512 copies) goes onto the empty tmpfs. The filler is added
    // only after it.
    const auto saved = vorrels::core::replaceFileSafely (target, good);

    vorrels::test::fillVolume (scope.folder, 12 * 1024); // all but a few KiB

    // The 32768-byte replacement is larger than the few KiB fillVolume leaves free, so the write
    // runs out of room part-way.
    const auto result = vorrels::core::replaceFileSafely (target, bigText (32768));
    const auto kept = target.loadFileAsString();
    auto stray = strayFiles (target);
    // The filler file is expected and is taken out of the list, so that only files left by the
    // failed save count.
    stray.removeString ("filler");

    ASSERT_TRUE (saved.wasOk()) << saved.getErrorMessage();
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), "Could not save \"preset.xml\": the disk is full.");
    EXPECT_EQ (kept, good);
    EXPECT_TRUE (stray.isEmpty()) << stray.joinIntoString (", ");
}
} // namespace

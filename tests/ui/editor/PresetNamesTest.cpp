// Preset names typed, pasted or taken from a file name, through the editor's real save and load: every
// preset file and saved state the editor writes reads back through our reader.
#include "ui/editor/Editor.h"

#include "files/NameBytes.h"
#include "files/SafeXml.h"
#include "support/NamesWithControls.h"
#include "support/StateBlocks.h"
#include "ui/editor/EditorWithFiles.h"
#include "presets/UserPresetFiles.h"

#include <gtest/gtest.h>

using vorrels::test::codePoints;

namespace
{
struct PresetNames : vorrels::test::EditorWithFiles
{
    PresetNames()
    {
        // Several names map to one file: the user says Replace each time.
        editor->confirmReplace = [] (const juce::String&, std::function<void()> replace) { replace(); };
    }

    /** The preset name in the processor's saved state as our reader reads it; fails the test when the
        reader refuses the state. */
    juce::String nameInSavedState()
    {
        const auto block = vorrels::test::save (bench.processor);
        const auto xml = vorrels::files::parseXmlSafely (static_cast<const char*> (block.getData()) + 8,
                                                        block.getSize() - 9, vorrels::files::presetFileLimits());
        EXPECT_NE (xml, nullptr) << "the saved state does not read back";
        const auto* ui = xml != nullptr ? xml->getChildByName ("UISTATE") : nullptr;
        return ui != nullptr ? ui->getStringAttribute ("presetName") : juce::String();
    }

    /** The display name of the preset file, read as a load reads it; fails the test when it is refused. */
    static juce::String nameInFile (const juce::File& file)
    {
        juce::String problem;
        const auto xml = vorrels::presets::readPresetFile (file, &problem);
        EXPECT_NE (xml, nullptr) << problem;
        return xml != nullptr ? xml->getStringAttribute ("displayName") : juce::String();
    }

    juce::String shown() { return editor->getHeader().presetStrip.getPresetName(); }
};
} // namespace

TEST_F (PresetNames, TypedAndPastedNamesSaveAsWhatReadsBack)
{
    const auto userFolder = vorrels::presets::userPresetFolder();
    for (const auto& name : vorrels::test::namesWithControls())
    {
        SCOPED_TRACE (name.what);
        const auto file = folder.getChildFile (vorrels::presets::sanitisePresetFileName (name.stored) + ".xml");

        // The text of the Save As field.
        editor->saveAsNamed (name.typed, folder);
        EXPECT_EQ (nameInFile (file), name.stored);
        EXPECT_EQ (bench.processor.getPresetName(), name.stored);
        EXPECT_EQ (shown(), name.stored);
        EXPECT_EQ (nameInSavedState(), name.stored);

        // A rename, then a plain Save.
        editor->renamePreset (name.typed);
        EXPECT_EQ (shown(), name.stored);
        bench.setValue ("drive", 4.0f);
        editor->saveCurrentPreset (false);
        EXPECT_EQ (nameInFile (userFolder.getChildFile (file.getFileName())), name.stored);
        EXPECT_EQ (nameInSavedState(), name.stored);
        EXPECT_TRUE (editor->getNotice().getMessage().isEmpty()) << editor->getNotice().getMessage();
    }
}

// A file name on Linux may hold any character but "/" and the zero byte. The name taken from it is one
// line; the path, which XML cannot hold as it is, is not kept as the source; a save then reads back.
TEST_F (PresetNames, AFileNameWithAControlLoadsAndSavesBack)
{
    const std::string preset = "<PARAMS><PARAM id=\"drive\" value=\"9\"/></PARAMS>";
    const struct
    {
        juce::String fileName, name;
    } cases[] = {
        { codePoints (U"Big\x01" U"Bass.xml"), "BigBass" },
        { codePoints (U"Big\tBass\xfffe.xml"), "Big Bass" },
        { codePoints (U"Big\tBass \x1f3b8.xml"), codePoints (U"Big Bass \x1f3b8") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = write (c.fileName, preset);
        ASSERT_TRUE (file.existsAsFile());
        ASSERT_TRUE (editor->loadPresetFile (file));

        EXPECT_EQ (bench.processor.getPresetName(), c.name);
        // The file it came from, its path shown escaped, as the saved state can hold any path.
        EXPECT_EQ (bench.processor.getPresetSource(), "user:" + vorrels::files::shownPath (file));
        EXPECT_EQ (shown(), c.name);
        EXPECT_EQ (nameInSavedState(), c.name);

        bench.setValue ("drive", 5.0f);
        editor->saveCurrentPreset (false);
        const auto saved = vorrels::presets::userPresetFolder().getChildFile (vorrels::presets::sanitisePresetFileName (c.name) + ".xml");
        EXPECT_EQ (nameInFile (saved), c.name);
        EXPECT_EQ (bench.processor.getPresetSource(), "user:" + saved.getFullPathName());
        EXPECT_EQ (nameInSavedState(), c.name);
    }

    // A display name in the file holding what XML can hold but a name does not.
    const auto named = write ("named.xml", "<PARAMS displayName=\"Big&#10;Bass&#127;\"><PARAM id=\"drive\" value=\"9\"/></PARAMS>");
    ASSERT_TRUE (editor->loadPresetFile (named));
    EXPECT_EQ (bench.processor.getPresetName(), "Big Bass");
    EXPECT_EQ (nameInSavedState(), "Big Bass");
}

// What a loaded file shows, and what a plain Save compares with to know the file is the preset's own.
TEST_F (PresetNames, TheNameOfAFileIsOneLine)
{
    const juce::XmlElement unnamed ("PARAMS");
    for (const auto& name : vorrels::test::namesWithControls())
    {
        SCOPED_TRACE (name.what);
        juce::XmlElement named ("PARAMS");
        named.setAttribute ("displayName", name.typed);
        EXPECT_EQ (vorrels::presets::presetNameForFile (named, folder.getChildFile ("x.xml")), name.stored);
        EXPECT_EQ (vorrels::presets::presetNameForFile (unnamed, folder.getChildFile (name.typed + ".xml")), name.stored);
    }
}

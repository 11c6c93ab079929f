// Broken, hostile and huge files through the real load and save paths: the preset-file load of the
// editor and the processor's setStateInformation. Nothing changes, nothing crashes, the user is told.
#include "ui/editor/Editor.h"

#include "support/FailingWrites.h"
#include "support/HostileXml.h"
#include "support/StateBlocks.h"
#include "ui/UiTestBench.h"
#include "ui/editor/EditorWithFiles.h"
#include "presets/UserPresetFiles.h"
#include "ui/theme/Palette.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using vorrels::test::UiTestBench;
using vorrels::test::save;
using vorrels::test::stateBlock;
using vorrels::ui::Editor;

namespace
{
std::string padded (std::string text, size_t totalBytes)
{
    text.append (totalBytes - text.size(), ' ');
    return text;
}

struct HostileFiles : vorrels::test::EditorWithFiles
{
    HostileFiles()
    {
        editor->stepToPreset (5);
        bench.setValue ("drive", 1.0f);
    }
};

struct BadFile
{
    std::string what;
    std::string text;
    const char* words; // how the notice ends
};

const std::vector<BadFile>& badFiles()
{
    static const auto files = []
    {
        std::vector<BadFile> all {
            { "another document", "<OTHER><PARAM id=\"drive\" value=\"3\"/></OTHER>", "is not a preset." },
            { "2 MB of unknown parameters", []
              {
                  std::string text = "<PARAMS>";
                  for (int i = 0; text.size() < 2 * 1024 * 1024; ++i)
                      text += "<PARAM id=\"unknown" + std::to_string (i) + "\" value=\"1\"/>";
                  return text + "</PARAMS>";
              }(), "is too large for a preset." },
            { "a 2 MB name", padded ("<PARAMS displayName=\"", 2 * 1024 * 1024) + "\"/>", "is too large for a preset." },
        };

        // Every text the reader refuses.
        for (const auto& row : vorrels::test::hostileXmlTexts())
            if (row.reading != vorrels::files::XmlRefusal::none)
                all.push_back ({ row.name, row.text,
                                 row.reading == vorrels::files::XmlRefusal::tooLarge ? "is too large for a preset." : "is damaged." });
        return all;
    }();
    return files;
}

TEST_F (HostileFiles, BadPresetFilesChangeNothingAndSayWhy)
{
    for (const auto& bad : badFiles())
    {
        SCOPED_TRACE (bad.what);
        const auto before = save (bench.processor);
        const auto file = write ("bad.xml", bad.text);

        EXPECT_FALSE (editor->loadPresetFile (file));
        EXPECT_EQ (save (bench.processor), before);
        EXPECT_EQ (bench.processor.getPresetSource(), "factory:murk_line.xml");
        EXPECT_EQ (editor->getNotice().getMessage(), juce::String ("Not loaded: \"bad.xml\" ") + bad.words);
        editor->getNotice().dismiss();
    }

    // A sparse 50 MB file is refused without being read.
    const auto huge = write ("huge.xml", "<PARAMS/>");
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 50 * 1024 * 1024), 0);
    EXPECT_FALSE (editor->loadPresetFile (huge));
    EXPECT_EQ (editor->getNotice().getMessage(), "Not loaded: \"huge.xml\" is too large for a preset.");

    EXPECT_FALSE (editor->loadPresetFile (folder.getChildFile ("absent.xml")));
    EXPECT_EQ (editor->getNotice().getMessage(), "Not loaded: \"absent.xml\" could not be read.");
}

TEST_F (HostileFiles, BadStateBlocksChangeNothing)
{
    for (const auto& bad : badFiles())
    {
        SCOPED_TRACE (bad.what);
        const auto before = save (bench.processor);
        const auto block = stateBlock (bad.text);
        bench.processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (save (bench.processor), before);
    }

    // A length word far beyond the block: only what the block holds is looked at.
    auto good = save (bench.processor);
    bench.setValue ("drive", 4.0f);
    const auto before = save (bench.processor);
    auto lying = stateBlock (padded (std::string (static_cast<const char*> (good.getData()) + 8, good.getSize() - 9),
                                     2 * 1024 * 1024));
    lying[4] = (char) 0xff, lying[5] = (char) 0xff, lying[6] = (char) 0xff, lying[7] = (char) 0x7f;
    bench.processor.setStateInformation (lying.getData(), (int) lying.getSize());
    EXPECT_EQ (save (bench.processor), before);
}

TEST_F (HostileFiles, APresetFileKeepsOnlyWhatAPresetHolds)
{
    const auto longName = std::string (5000, 'n');
    const auto file = write ("mixed.xml",
        "<PARAMS displayName=\"" + longName + "\" extra=\"x\">"
        "<PARAM id=\"drive\" value=\"7\" colour=\"red\"><PARAM id=\"octave\" value=\"2\"/></PARAM>"
        "<PARAM id=\"drive\" value=\"2\"/>"                 // a duplicate: the first wins
        "<PARAM id=\"filterCutoff\" value=\"abc\"/>"          // not a number: the default
        "<PARAM id=\"notOurs\" value=\"1\"/>"                 // unknown: dropped
        "<OTHER><PARAM id=\"noiseLevel\" value=\"-3\"/></OTHER>"
        "<MIDILEARN><MAP cc=\"1\" param=\"drive\"/></MIDILEARN>"
        "</PARAMS>");

    bench.setValue ("filterCutoff", 1234.0f);
    bench.setValue ("noiseLevel", -40.0f);
    ASSERT_TRUE (editor->loadPresetFile (file));

    EXPECT_FLOAT_EQ (bench.value ("drive"), 7.0f);
    const auto& cutoff = bench.parameter ("filterCutoff");
    EXPECT_FLOAT_EQ (bench.value ("filterCutoff"), cutoff.convertFrom0to1 (cutoff.getDefaultValue()));
    EXPECT_FLOAT_EQ (bench.value ("noiseLevel"), -40.0f);
    EXPECT_EQ (bench.processor.getPresetName().length(), VorrelsAudioProcessor::maximumNameLength);
    EXPECT_EQ (bench.processor.learnedParameterFor (1), -1);

    // What is kept and written on: one PARAM per parameter of ours, with id and value only.
    const auto state = bench.processor.copyStateAsXml();
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (state->getNumChildElements(), bench.processor.getParameters().size());
    EXPECT_FALSE (state->hasAttribute ("extra"));
    EXPECT_EQ (state->getStringAttribute ("displayName").length(), VorrelsAudioProcessor::maximumNameLength);
    for (const auto* child : state->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_EQ (child->getNumAttributes(), 2) << child->toString();
        EXPECT_EQ (child->getNumChildElements(), 0) << child->toString();
    }

    const auto block = save (bench.processor);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    EXPECT_FALSE (text.contains ("notOurs"));
    EXPECT_FALSE (text.contains ("OTHER"));
    EXPECT_FALSE (text.contains ("colour"));
}

TEST_F (HostileFiles, GoodFilesLoadAsBefore)
{
    // A factory preset from a file gives exactly the state the catalogue gives.
    editor->stepToPreset (1);
    const auto fromCatalogue = bench.processor.copyStateAsXml()->toString();
    bench.setValue ("drive", 9.0f);

    const auto factory = write ("init_clean.xml", std::string (BinaryData::init_clean_xml, (size_t) BinaryData::init_clean_xmlSize));
    ASSERT_TRUE (editor->loadPresetFile (factory));
    EXPECT_EQ (bench.processor.copyStateAsXml()->toString(), fromCatalogue);

    // A saved user preset loads back and saves again byte for byte.
    editor->stepToPreset (7);
    bench.setValue ("drive", 3.25f);
    ASSERT_TRUE (editor->writeUserPreset (folder, "Round trip"));
    const auto saved = folder.getChildFile ("Round trip.xml");
    juce::MemoryBlock first, second;
    ASSERT_TRUE (saved.loadFileAsData (first));

    editor->stepToPreset (2);
    ASSERT_TRUE (editor->loadPresetFile (saved));
    ASSERT_TRUE (editor->writeUserPreset (folder, "Round trip"));
    ASSERT_TRUE (saved.loadFileAsData (second));
    EXPECT_EQ (first, second);
    EXPECT_TRUE (editor->getNotice().getMessage().isEmpty());
}

// A save the system cuts off part-way (a file size limit standing in for a full disk): the good file
// stays, the sound stays marked unsaved and the user is told.
TEST_F (HostileFiles, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    const auto target = folder.getChildFile ("murk line.xml");
    ASSERT_TRUE (editor->writeUserPreset (folder, "murk line"));
    const auto good = target.loadFileAsString();
    bench.setValue ("drive", 8.0f);

    const bool written = [&]
    {
        const vorrels::test::ScopedFileSizeLimit limit (1024);
        EXPECT_TRUE (limit.isActive());
        return editor->writeUserPreset (folder, "murk line");
    }();

    EXPECT_FALSE (written);
    EXPECT_EQ (target.loadFileAsString(), good);
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    EXPECT_TRUE (bench.processor.presetDirty.load());
    EXPECT_EQ (editor->getNotice().getMessage(), "Could not save \"murk line.xml\": the disk is full.");
}

TEST_F (HostileFiles, TheNoticeShowsOverEveryViewUntilClicked)
{
    editor->setView (Editor::browse);
    editor->showNotice ("Could not save \"x.xml\": the disk is full.");

    auto& notice = editor->getNotice();
    EXPECT_TRUE (notice.isVisible());
    EXPECT_EQ (notice.getParentComponent(), &editor->getContent());
    EXPECT_EQ (editor->getContent().getIndexOfChildComponent (&notice), editor->getContent().getNumChildComponents() - 1);
    EXPECT_TRUE (notice.getBounds().getBottom() <= 648); // above the footer
    EXPECT_FALSE (notice.getWantsKeyboardFocus());

    // Painted in the theme: the stripe in the hot colour, the text bright.
    const auto image = UiTestBench::paint (notice);
    const auto stripe = image.getPixelAt (2, image.getHeight() / 2);
    EXPECT_LE (UiTestBench::colourDistance (stripe, vorrels::ui::theme::hot), 8);
    EXPECT_FALSE (UiTestBench::inkBounds (image, vorrels::ui::theme::raised, image.getBounds().reduced (12)).isEmpty());

    // Switching views keeps it in front; a click closes it.
    editor->setView (Editor::settings);
    EXPECT_EQ (editor->getContent().getIndexOfChildComponent (&notice), editor->getContent().getNumChildComponents() - 1);
    UiTestBench::click (notice, notice.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE (notice.isVisible());
    EXPECT_TRUE (notice.getMessage().isEmpty());
}
} // namespace

// Long messages hold in the notice: it grows upwards (never over the header or the footer), its text
// wraps and a path without spaces breaks, and every line lies inside the card, at every display scale.
TEST_F (HostileFiles, TheNoticeHoldsLongMessagesWhole)
{
    const auto longPath = "/home/someone/" + juce::String::repeatedString ("averyveryverylongfoldername/", 12) + "Vorrels.settings";
    const juce::String messages[] = {
        "Could not save \"" + juce::String::repeatedString ("Vorrels.settings", 8) + ".xml\": the disk is full.",
        "Could not open the folder " + longPath + ": no program can show folders here.",
        "Not loaded: \"" + longPath + "\" could not be read.",
        juce::String::repeatedString ("x", 3000),
    };

    auto& notice = editor->getNotice();
    for (const auto& message : messages)
    {
        editor->showNotice (message);
        const auto bounds = notice.getBounds();
        EXPECT_GE (bounds.getY(), 72) << message;  // below the header
        EXPECT_LE (bounds.getBottom(), 648) << message; // above the footer
        EXPECT_GE (bounds.getHeight(), vorrels::ui::Notice::minimumHeight);
        // As tall as the message asks, up to the header: its text is set smaller only beyond that.
        EXPECT_EQ (bounds.getHeight(), juce::jmin (648 - 12 - 72, notice.heightFor (bounds.getWidth()))) << message;

        juce::Rectangle<int> area;
        const auto text = notice.layOutText (area);
        EXPECT_TRUE (notice.getLocalBounds().reduced (2).contains (area)) << area.toString();
        EXPECT_LE (text.getWidth(), (float) area.getWidth() + 0.5f) << message;
        EXPECT_LE (text.getHeight(), (float) area.getHeight() + 0.5f) << message;
        int glyphs = 0;
        for (const auto& line : text)
            for (auto* run : line.runs)
                glyphs += run->glyphs.size();
        EXPECT_GE (glyphs, message.removeCharacters (" ").length()) << message;

        // Painted at each scale, nothing of the text reaches the card's right edge or its bottom.
        for (const auto scale : { 0.75f, 1.0f, 1.25f, 1.5f })
        {
            const auto image = UiTestBench::paint (juce::roundToInt ((float) bounds.getWidth() * scale),
                                                   juce::roundToInt ((float) bounds.getHeight() * scale),
                                                   [&] (juce::Graphics& g)
                                                   {
                                                       g.addTransform (juce::AffineTransform::scale (scale));
                                                       notice.paintEntireComponent (g, true);
                                                   });
            const auto inner = image.getBounds().reduced (juce::roundToInt (1.5f * scale) + 1);
            const auto rightBand = inner.withLeft (juce::roundToInt ((float) (bounds.getWidth() - 6) * scale));
            const auto bottomBand = inner.withTop (juce::roundToInt ((float) (bounds.getHeight() - 5) * scale))
                                        .withLeft (juce::roundToInt (15.0f * scale)) // after the stripe
                                        .withRight (juce::roundToInt ((float) (bounds.getWidth() - 30) * scale));
            for (const auto& band : { rightBand, bottomBand })
                EXPECT_TRUE (! band.isEmpty() && UiTestBench::inkBounds (image, vorrels::ui::theme::raised, band, 24).isEmpty())
                    << message << " at " << scale << ": " << UiTestBench::inkBounds (image, vorrels::ui::theme::raised, band, 24).toString();
        }
    }
}

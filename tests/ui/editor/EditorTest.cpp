#include "ui/editor/Editor.h"

#include "support/ScopedSettingsHome.h"
#include "ui/UiTestBench.h"
#include "presets/UserPresetFiles.h"
#include "files/NameBytes.h"
#include "files/UserFiles.h"
#include "ui/widgets/KnobWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using vorrels::test::ScopedSettingsHome;
using vorrels::test::UiTestBench;
using vorrels::ui::Editor;

namespace
{
juce::KeyPress ctrl (juce::juce_wchar c)
{
    return juce::KeyPress ((int) c, juce::ModifierKeys::commandModifier, c);
}

const juce::KeyPress escape (juce::KeyPress::escapeKey);

void storeScale (const juce::String& text)
{
    auto file = ScopedSettingsHome::readFromDisk();
    file->setValue ("displayScale", text);
    file->saveIfNeeded();
    vorrels::files::closeSharedSettingsFile();
}

juce::String storedScale() { return ScopedSettingsHome::readFromDisk()->getValue ("displayScale"); }

juce::String presetShown (Editor& editor) { return editor.getHeader().presetStrip.getPresetName(); }

struct EditorFixture : ::testing::Test
{
    ScopedSettingsHome home;
    UiTestBench bench;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (bench.processor);

    void tick()
    {
        UiTestBench::deliverPendingMessages();
        juce::Timer& timer = *editor;
        timer.timerCallback();
    }

    /** Stands in for the "Replace preset" question: counts it, checks the file it names, and keeps the
        replacing for the test to run as the user's Replace. */
    int asked = 0;
    std::function<void()> pendingReplace;

    void answerReplaceQuestionsAbout (const juce::String& expectedFileName)
    {
        editor->confirmReplace = [this, expectedFileName] (const juce::String& fileName, std::function<void()> replace)
        {
            ++asked;
            EXPECT_EQ (fileName, expectedFileName);
            pendingReplace = std::move (replace);
        };
    }
};
} // namespace

TEST (EditorScale, StoredScalesOpenAtTheirSnappedSize)
{
    const struct
    {
        const char* stored;
        int width, height;
    } cases[] = {
        { nullptr, 1100, 680 }, { "1.1", 1100, 680 }, { "1.125", 1100, 680 }, { "1.13", 1375, 850 },
        { "2.0", 1650, 1020 }, { "0.1", 825, 510 },   { "abc", 825, 510 },     { "0.75", 825, 510 },
    };

    for (const auto& c : cases)
    {
        ScopedSettingsHome home;
        if (c.stored != nullptr)
            storeScale (c.stored);

        VorrelsAudioProcessor processor;
        Editor editor (processor);
        EXPECT_EQ (editor.getWidth(), c.width) << (c.stored ? c.stored : "none");
        EXPECT_EQ (editor.getHeight(), c.height) << (c.stored ? c.stored : "none");
        EXPECT_EQ (editor.getContent().getBounds(), juce::Rectangle<int> (0, 0, 1100, 680));
    }
}

TEST_F (EditorFixture, NoPollingTooltipWindowOrHiddenTextFieldTheTipsFollowTheMouse)
{
    // The framework's tooltip window asks X for the pointer several times a second, even at rest.
    std::function<int (juce::Component&)> pollingTips = [&] (juce::Component& c)
    {
        int n = dynamic_cast<juce::TooltipWindow*> (&c) != nullptr ? 1 : 0;
        for (auto* child : c.getChildren())
            n += pollingTips (*child);
        return n;
    };
    EXPECT_EQ (pollingTips (*editor), 0);
    EXPECT_EQ (editor->getTooltips().getParentComponent(), editor.get());
    EXPECT_FALSE (editor->getTooltips().isWaitingToShow());

    // So does every live text field: the synth page holds none, the browser only while open.
    std::function<int (juce::Component&)> textFields = [&] (juce::Component& c)
    {
        int n = dynamic_cast<juce::TextEditor*> (&c) != nullptr ? 1 : 0;
        for (auto* child : c.getChildren())
            n += textFields (*child);
        return n;
    };
    EXPECT_EQ (textFields (*editor), 0) << "synth page";
    editor->setView (Editor::browse);
    EXPECT_EQ (textFields (*editor), 1) << "browser: its search field";
    editor->setView (Editor::canvas);
    EXPECT_EQ (textFields (*editor), 0) << "back on the synth page";
}

TEST_F (EditorFixture, IdentityChangesArriveAsMessagesAndTheFooterLookRestsWithoutANote)
{
    tick();
    EXPECT_EQ (editor->getTimerInterval(), Editor::restingFooterTickMs) << "no note: the footer look is slow";

    // With the look stopped, changes made on the message thread still reach the header.
    editor->stopTimer();
    bench.processor.setPresetIdentity ("Elsewhere", "");
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (presetShown (*editor), "Elsewhere");

    bench.setValue ("drive", 12.0f);
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (presetShown (*editor), "Elsewhere *");

    bench.processor.setPresetName ("Renamed");
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (presetShown (*editor), "Renamed *");

    // A sounding note moves the load display: the look is quick until the note ends.
    auto& processor = bench.processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    processor.processBlock (buffer, midi);
    tick();
    EXPECT_EQ (editor->getTimerInterval(), Editor::footerTickMs);

    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 0);
    processor.processBlock (buffer, midi);
    tick();
    EXPECT_EQ (editor->getTimerInterval(), Editor::restingFooterTickMs);
}

TEST_F (EditorFixture, CtrlShortcutsStepThroughTheScalesAndStoreThem)
{
    const struct
    {
        juce::KeyPress key;
        float scale;
    } steps[] = {
        { ctrl ('+'), 1.25f }, { ctrl ('='), 1.5f }, { ctrl ('+'), 1.5f }, { ctrl ('0'), 1.0f }, { ctrl ('-'), 0.75f },
        { ctrl ('_'), 0.75f }, { ctrl ('+'), 1.0f },
    };

    for (const auto& s : steps)
    {
        EXPECT_TRUE (editor->keyPressed (s.key));
        EXPECT_EQ (editor->getDisplayScale(), s.scale);
        EXPECT_EQ (editor->getWidth(), vorrels::ui::scaledWidth (s.scale));
        EXPECT_EQ (editor->getHeight(), vorrels::ui::scaledHeight (s.scale));
        EXPECT_EQ (storedScale().getFloatValue(), s.scale);
    }

    EXPECT_FALSE (editor->keyPressed (ctrl ('x')));
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('+')));
}

// Only the scale sets the editor's size: any other size from outside (a window resized around it), near
// another step or exactly one, is taken back, and neither the scale shown nor the one stored changes.
TEST_F (EditorFixture, AnOutsideSizeIsTakenBack)
{
    const juce::Rectangle<int> outsideSizes[] = { { 1000, 700 }, { 1008, 588 }, { 1400, 860 }, { 1375, 850 },
                                                  { 825, 510 }, { 1920, 1200 } };
    for (const auto& size : outsideSizes)
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.getWidth(), size.getHeight());
        UiTestBench::deliverPendingMessages();
        EXPECT_EQ (editor->getDisplayScale(), 1.0f);
        EXPECT_EQ (editor->getWidth(), 1100);
        EXPECT_EQ (editor->getHeight(), 680);
        EXPECT_EQ (storedScale(), ""); // nothing chosen, nothing stored
    }
}

// The editor's constrainer, which the wrapper's window asks for every size it takes, allows the scale's
// size alone, at each scale: the editor is not resizable, so neither is its window.
TEST_F (EditorFixture, TheConstrainerAllowsTheScalesSizeAlone)
{
    for (const auto scale : vorrels::ui::displayScaleSteps)
    {
        SCOPED_TRACE (scale);
        editor->setScale (scale);
        EXPECT_FALSE (editor->isResizable());
        auto* constrainer = editor->getConstrainer();
        ASSERT_NE (constrainer, nullptr);

        // A drag of the bottom-right corner and of the top-left one, and bounds set with no edge dragged.
        const auto old = editor->getBounds();
        const struct
        {
            juce::Rectangle<int> bounds;
            bool topLeft, bottomRight;
        } drags[] = { { old.withSize (1008, 614), false, true },
                      { juce::Rectangle<int>::leftTopRightBottom (-200, -150, old.getRight(), old.getBottom()), true, false },
                      { { 10, 20, 1700, 1050 }, false, false } };
        for (const auto& drag : drags)
        {
            auto dragged = drag.bounds;
            constrainer->checkBounds (dragged, old, {}, drag.topLeft, drag.topLeft, drag.bottomRight, drag.bottomRight);
            EXPECT_EQ (dragged.getWidth(), vorrels::ui::scaledWidth (scale));
            EXPECT_EQ (dragged.getHeight(), vorrels::ui::scaledHeight (scale));
        }
    }
}

// The window fits the screen. What the wrapper's window adds around the editor (a border of 1 and a title
// bar of 26) on a 1600 x 1000 and a 1366 x 768 screen: the largest step that fits is 125 % and 100 %.
// A stored scale that does not fit opens at that step and stays stored for a larger screen; Ctrl + and
// the settings panel's buttons take no step whose window would not fit, and the editor's constrainer
// holds the window at it. Smaller steps are taken and stored as before.
TEST (EditorScale, AWindowThatWouldNotFitTheScreenIsNotShown)
{
    const struct
    {
        int screenWidth, screenHeight;
        float largest;
    } screens[] = { { 1600, 1000, 1.25f }, { 1366, 768, 1.0f } };

    for (const auto& screen : screens)
    {
        SCOPED_TRACE (screen.screenWidth);
        ScopedSettingsHome home;
        storeScale ("1.5");
        VorrelsAudioProcessor processor;
        Editor editor (processor);
        const vorrels::ui::WindowRoom room { screen.screenWidth - 2, screen.screenHeight - 28 };
        editor.windowRoom = [room] { return std::optional<vorrels::ui::WindowRoom> (room); };
        editor.fitToScreen();

        EXPECT_EQ (editor.getDisplayScale(), screen.largest);
        EXPECT_EQ (editor.getWidth(), vorrels::ui::scaledWidth (screen.largest));
        EXPECT_EQ (editor.getChosenScale(), 1.5f);
        EXPECT_EQ (storedScale(), "1.5"); // kept for a larger screen

        // Ctrl + and the panel's larger buttons change nothing; those buttons cannot be clicked.
        EXPECT_TRUE (editor.keyPressed (ctrl ('+')));
        editor.setView (Editor::settings);
        auto& panel = editor.getSettingsPanel();
        for (size_t i = 0; i < vorrels::ui::displayScaleSteps.size(); ++i)
        {
            const auto step = vorrels::ui::displayScaleSteps[i];
            EXPECT_EQ (panel.scaleButtons[i].isEnabled(), step <= screen.largest) << step;
            if (step > screen.largest)
                panel.onScaleChosen (step);
        }
        EXPECT_EQ (editor.getDisplayScale(), screen.largest);
        EXPECT_EQ (storedScale(), "1.5");

        // The window around it is held at that step.
        auto* constrainer = editor.getConstrainer();
        juce::Rectangle<int> dragged (0, 0, 1700, 1050);
        constrainer->checkBounds (dragged, editor.getBounds(), {}, false, false, true, true);
        EXPECT_EQ (dragged.getWidth(), vorrels::ui::scaledWidth (screen.largest));

        // A size beyond the screen from elsewhere is brought back to it, and chosen by nobody either.
        editor.setSize (1650, 1020);
        UiTestBench::deliverPendingMessages();
        EXPECT_EQ (editor.getDisplayScale(), screen.largest);
        EXPECT_EQ (editor.getWidth(), vorrels::ui::scaledWidth (screen.largest));
        EXPECT_EQ (storedScale(), "1.5");

        // A smaller step is the user's new choice, stored; back up to the largest that fits, stored too.
        EXPECT_TRUE (editor.keyPressed (ctrl ('-')));
        EXPECT_EQ (editor.getDisplayScale(), screen.largest - 0.25f);
        EXPECT_EQ (storedScale().getFloatValue(), screen.largest - 0.25f);
        EXPECT_TRUE (editor.keyPressed (ctrl ('+')));
        EXPECT_TRUE (editor.keyPressed (ctrl ('+')));
        EXPECT_EQ (editor.getDisplayScale(), screen.largest);
        EXPECT_EQ (storedScale().getFloatValue(), screen.largest);
        EXPECT_EQ (panel.scaleButtons[1].getToggleState(), screen.largest == 1.0f);
    }
}

TEST_F (EditorFixture, ViewModesAndEscape)
{
    auto& footer = editor->getFooter();
    const struct
    {
        int view;
        bool canvas, browser, settings, matrix, footerShown;
    } views[] = {
        { Editor::browse, false, true, false, false, false },
        { Editor::settings, true, false, true, false, true },
        { Editor::matrix, true, false, false, true, true },
        { Editor::canvas, true, false, false, false, true },
    };

    for (const auto& v : views)
    {
        editor->setView (v.view);
        EXPECT_EQ (editor->getViewMode(), v.view);
        EXPECT_EQ (editor->getCanvasView().isVisible(), v.canvas) << v.view;
        EXPECT_EQ (editor->getBrowseView().isVisible(), v.browser) << v.view;
        EXPECT_EQ (editor->getSettingsPanel().isVisible(), v.settings) << v.view;
        EXPECT_EQ (editor->getMatrixSlideOut().isVisible(), v.matrix) << v.view;
        EXPECT_EQ (footer.isVisible(), v.footerShown) << v.view;
    }

    EXPECT_FALSE (editor->keyPressed (escape)); // nothing to leave in view 0
    editor->setView (Editor::settings);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (editor->keyPressed (escape));
    EXPECT_EQ (editor->getViewMode(), Editor::canvas);

    // The children's callbacks switch views; a knob's request opens the matrix, whatever destination.
    editor->getHeader().onSettings();
    EXPECT_EQ (editor->getViewMode(), Editor::settings);
    vorrels::ui::matrix::globalOpenMatrixCallback() (7);
    EXPECT_EQ (editor->getViewMode(), Editor::matrix);
    editor->getMatrixSlideOut().onClose();
    EXPECT_EQ (editor->getViewMode(), Editor::canvas);
    editor->getHeader().onBrowse();
    EXPECT_EQ (editor->getViewMode(), Editor::browse);
    editor->getBrowseView().onClose();
    EXPECT_EQ (editor->getViewMode(), Editor::canvas);
    EXPECT_TRUE (footer.isVisible());

    editor.reset(); // no knob can reach a deleted editor
    EXPECT_FALSE ((bool) vorrels::ui::matrix::globalOpenMatrixCallback());
}

TEST_F (EditorFixture, PreviousAndNextStopAtTheEnds)
{
    auto& header = editor->getHeader();
    header.onPreviousPreset();
    EXPECT_EQ (editor->getCurrentPresetIndex(), 1);

    editor->stepToPreset (4);
    header.onNextPreset();
    EXPECT_EQ (editor->getCurrentPresetIndex(), 5);
    EXPECT_EQ (bench.processor.getPresetSource(), "factory:murk_line.xml");
    EXPECT_EQ (bench.processor.getPresetName(), "murk line");
    EXPECT_EQ (presetShown (*editor), "murk line");
    EXPECT_EQ (header.presetStrip.getNumberText(), "PRESET 05 / 64");

    editor->stepToPreset (64);
    header.onNextPreset();
    EXPECT_EQ (editor->getCurrentPresetIndex(), 64);
}

TEST_F (EditorFixture, TheModifiedMarkFollowsTheSound)
{
    editor->stepToPreset (5);
    bench.setValue ("filterCutoff", 900.0f);
    tick();
    EXPECT_EQ (presetShown (*editor), "murk line *");

    editor->stepToPreset (6);
    tick();
    EXPECT_FALSE (presetShown (*editor).endsWith (" *"));

    // Identity changes made elsewhere (a restored state, the host) reach the header too.
    bench.processor.setPresetIdentity ("from elsewhere", "factory:murk_line.xml");
    tick();
    EXPECT_EQ (presetShown (*editor), "from elsewhere");
    EXPECT_EQ (editor->getCurrentPresetIndex(), 5);

    editor->renamePreset ("renamed");
    EXPECT_EQ (presetShown (*editor), "renamed");
    EXPECT_EQ (bench.processor.getPresetSource(), "factory:murk_line.xml");
}

TEST_F (EditorFixture, SavedPresetsHoldEveryParameterInCrlfXml)
{
    const auto folder = vorrels::presets::userPresetFolder();
    bench.processor.setPresetIdentity ({}, {});
    editor->saveCurrentPreset (false);

    const auto file = folder.getChildFile ("untitled.xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("displayName"), "untitled");
    EXPECT_EQ (xml->getNumChildElements(), 82);
    for (auto* parameter : bench.processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        EXPECT_NE (xml->getChildByAttribute ("id", id), nullptr) << id;
    }

    EXPECT_EQ (bench.processor.getPresetSource(), "user:" + file.getFullPathName());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1); // no temporary left
}

TEST_F (EditorFixture, SaveAsNeverReplacesSilently)
{
    const auto folder = vorrels::presets::userPresetFolder();
    folder.createDirectory();
    answerReplaceQuestionsAbout ("a_b.xml");

    editor->saveAsNamed ("  a/b  ", folder);
    const auto file = folder.getChildFile ("a_b.xml");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (asked, 0);
    EXPECT_EQ (bench.processor.getPresetName(), "a/b");

    bench.setValue ("drive", 12.0f);
    const auto before = file.loadFileAsString();
    editor->saveAsNamed ("a:b", folder); // the same file: asks, writes nothing yet
    EXPECT_EQ (asked, 1);
    EXPECT_EQ (file.loadFileAsString(), before);
    EXPECT_TRUE (bench.processor.presetDirty.load());

    pendingReplace(); // the user said Replace
    EXPECT_NE (file.loadFileAsString(), before);
    EXPECT_EQ (bench.processor.getPresetName(), "a:b");
    EXPECT_FALSE (bench.processor.presetDirty.load());

    editor->saveAsNamed ("   ", folder); // nothing typed: nothing written
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

// ~/.config a link to a folder that does not exist: a save makes nothing at the link's end, asks nothing
// about replacing, and says why.
TEST_F (EditorFixture, APresetFolderBehindADanglingLinkIsNamedAndNothingIsMade)
{
    const auto config = home.folder().getChildFile (".config");
    const auto gone = home.folder().getChildFile ("gone");
    ASSERT_EQ (::symlink (gone.getFullPathName().toRawUTF8(), config.getFullPathName().toRawUTF8()), 0);
    answerReplaceQuestionsAbout ("Warm.xml");
    const auto why = "Could not save \"Warm.xml\": the folder " + config.getFullPathName() + " is a link to "
                     + gone.getFullPathName() + ", which does not exist.";

    bench.processor.setPresetIdentity ("Warm", {});
    editor->saveCurrentPreset (false);
    EXPECT_FALSE (gone.exists());
    EXPECT_EQ (editor->getNotice().getMessage(), why);
    editor->getNotice().dismiss();

    editor->saveAsNamed ("Warm", vorrels::presets::userPresetFolder());
    EXPECT_EQ (asked, 0);
    EXPECT_FALSE (gone.exists());
    EXPECT_EQ (editor->getNotice().getMessage(), why);
}

// In a home named in Latin-1 the preset's source is kept (escaped, as the saved state can hold it): a plain
// Save of the preset just saved writes it again without asking to replace it.
TEST_F (EditorFixture, ASaveInAHomeNamedInLatin1KnowsItsOwnFile)
{
    const auto latin1 = vorrels::files::bytesOf (home.folder()) + "/caf\xe9";
    ASSERT_EQ (::mkdir (latin1.c_str(), 0700), 0);
    struct Removed { std::string path; ~Removed() { std::filesystem::remove_all (path); } } removed { latin1 }; // JUCE cannot
    ::setenv ("HOME", latin1.c_str(), 1);
    const auto folder = vorrels::presets::userPresetFolder();
    ASSERT_TRUE (vorrels::files::createFolder (folder).wasOk());
    answerReplaceQuestionsAbout ("Warm.xml");

    editor->saveAsNamed ("Warm", folder);
    EXPECT_EQ (bench.processor.getPresetSource(), "user:" + vorrels::files::shownPath (folder.getChildFile ("Warm.xml")));
    bench.setValue ("drive", 9.0f);
    editor->saveCurrentPreset (false);
    EXPECT_EQ (asked, 0);
    EXPECT_FALSE (bench.processor.presetDirty.load());
    EXPECT_TRUE (editor->getNotice().getMessage().isEmpty()) << editor->getNotice().getMessage();
}

TEST_F (EditorFixture, AFailedSaveKeepsTheSoundMarkedUnsaved)
{
    editor->stepToPreset (5);
    bench.setValue ("drive", 6.0f);
    tick();

    // A folder where the file should be: the write fails whoever runs the test.
    const auto folder = vorrels::presets::userPresetFolder();
    folder.getChildFile ("murk line.xml").createDirectory();
    editor->saveCurrentPreset (false);

    EXPECT_TRUE (bench.processor.presetDirty.load());
    EXPECT_EQ (bench.processor.getPresetSource(), "factory:murk_line.xml");
    EXPECT_EQ (presetShown (*editor), "murk line *");
}

TEST_F (EditorFixture, LoadingAFileChangesStateOnlyForAPresetOfOurs)
{
    const auto folder = home.folder().getChildFile ("files");
    folder.createDirectory();
    const auto good = folder.getChildFile ("my.bass.xml");
    good.replaceWithText ("<PARAMS><PARAM id=\"drive\" value=\"9\"/></PARAMS>");
    const auto other = folder.getChildFile ("other.xml");
    other.replaceWithText ("<OTHER><PARAM id=\"drive\" value=\"3\"/></OTHER>");
    const auto broken = folder.getChildFile ("broken.xml");
    broken.replaceWithText ("<PARAMS><PARAM id=\"drive\" value=");

    editor->stepToPreset (5);
    bench.setValue ("drive", 1.0f);
    const auto index = editor->getCurrentPresetIndex();

    for (const auto& bad : { other, broken, folder.getChildFile ("absent.xml") })
    {
        EXPECT_FALSE (editor->loadPresetFile (bad)) << bad.getFileName();
        EXPECT_FLOAT_EQ (bench.value ("drive"), 1.0f);
        EXPECT_EQ (bench.processor.getPresetSource(), "factory:murk_line.xml");
        EXPECT_TRUE (bench.processor.presetDirty.load());
    }

    EXPECT_TRUE (editor->loadPresetFile (good));
    EXPECT_FLOAT_EQ (bench.value ("drive"), 9.0f);
    EXPECT_EQ (bench.processor.getPresetName(), "my.bass");
    EXPECT_EQ (bench.processor.getPresetSource(), "user:" + good.getFullPathName());
    EXPECT_FALSE (bench.processor.presetDirty.load());
    EXPECT_EQ (editor->getCurrentPresetIndex(), index);
}

TEST_F (EditorFixture, BrowserLoadsTakeTheFactoryIdentity)
{
    editor->onBrowserPresetLoaded ("murk_line.xml");
    EXPECT_EQ (editor->getCurrentPresetIndex(), 5);
    EXPECT_EQ (bench.processor.getPresetName(), "murk line");
    EXPECT_EQ (bench.processor.getPresetSource(), "factory:murk_line.xml");
}

TEST_F (EditorFixture, GrainTileIsFaintNoise)
{
    const auto tile = Editor::makeGrainTexture();
    ASSERT_EQ (tile.getWidth(), 96);
    juce::Image::BitmapData pixels (tile, juce::Image::BitmapData::readOnly);
    const auto* first = pixels.getPixelPointer (0, 0);
    const auto* second = pixels.getPixelPointer (1, 0);
    EXPECT_EQ (first[0], 0);
    EXPECT_EQ (first[3], 9);
    EXPECT_EQ (second[0], 0);
    EXPECT_EQ (second[3], 0);

    int maxAlpha = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            maxAlpha = juce::jmax (maxAlpha, (int) pixels.getPixelPointer (x, y)[3]);
    EXPECT_EQ (maxAlpha, 9);
}

TEST (EditorLifetime, ProcessorCreatesTheEditorAndOutlivesIt)
{
    ScopedSettingsHome home;
    VorrelsAudioProcessor processor;
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
        editor->keyPressed (ctrl ('+'));
        UiTestBench::deliverPendingMessages();
    }
    UiTestBench::deliverPendingMessages();
}

// Long names in multi-byte scripts save through the editor: the file name is shortened on a character
// boundary, the name in the file and on the strip stays whole.
TEST_F (EditorFixture, LongNamesInAnyScriptSave)
{
    const auto folder = vorrels::presets::userPresetFolder();
    folder.createDirectory();
    editor->confirmReplace = [] (const juce::String&, std::function<void()>) { FAIL() << "nothing to replace"; };

    for (int characters : { 80, 200 })
    {
        SCOPED_TRACE (characters);
        // Distinct from the first character on, so the two shortened file names differ too.
        const auto first = juce::String::fromUTF8 (characters == 80 ? "\xe4\xbd\x8e" : "\xe9\xab\x98");
        const auto name = first + juce::String::repeatedString (juce::String::fromUTF8 ("\xe3\x83\x99"), characters - 1);
        ASSERT_EQ (name.length(), characters);
        editor->saveAsNamed (name, folder);

        const auto file = folder.getChildFile (vorrels::presets::sanitisePresetFileName (name) + ".xml");
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_TRUE (name.startsWith (file.getFileNameWithoutExtension()));
        EXPECT_LT (file.getFileNameWithoutExtension().length(), name.length());
        EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("displayName"), name);
        EXPECT_EQ (bench.processor.getPresetName(), name);
        EXPECT_EQ (bench.processor.getPresetSource(), "user:" + file.getFullPathName());
        EXPECT_FALSE (bench.processor.presetDirty.load());
        EXPECT_TRUE (editor->getNotice().getMessage().isEmpty());
    }
}

// Plain Save writes straight to the file its name maps to only when that file is the preset being
// saved again; over another preset's file it asks first, as Save As does, and Cancel writes nothing.
TEST_F (EditorFixture, PlainSaveAsksBeforeReplacingAnotherPreset)
{
    const auto folder = vorrels::presets::userPresetFolder();
    folder.createDirectory();
    answerReplaceQuestionsAbout ("Big_Bass_ 2.xml");

    editor->saveAsNamed ("Big:Bass/ 2", folder);
    const auto file = folder.getChildFile ("Big_Bass_ 2.xml");
    ASSERT_TRUE (file.existsAsFile());
    const auto stored = file.loadFileAsString();

    // Re-saving the preset loaded from that file asks nothing.
    ASSERT_TRUE (editor->loadPresetFile (file));
    bench.setValue ("drive", 9.0f);
    editor->saveCurrentPreset (false);
    EXPECT_EQ (asked, 0);
    EXPECT_NE (file.loadFileAsString(), stored);
    const auto resaved = file.loadFileAsString();

    struct Case
    {
        const char* what;
        std::function<void()> makeSound;
    };
    const Case cases[] = {
        { "renamed so that it maps to the same file", [&] { editor->renamePreset ("Big/Bass: 2"); } },
        { "another preset's name and source", [&] { bench.processor.setPresetIdentity ("Big:Bass/ 2", "factory:murk_line.xml"); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (editor->loadPresetFile (file));
        c.makeSound();
        bench.setValue ("drive", 3.0f);
        const int before = asked;
        editor->saveCurrentPreset (false);
        EXPECT_EQ (asked, before + 1);
        EXPECT_EQ (file.loadFileAsString(), resaved) << "Cancel: nothing written";
        EXPECT_TRUE (bench.processor.presetDirty.load());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    }

    pendingReplace(); // the user said Replace to the last
    EXPECT_NE (file.loadFileAsString(), resaved);
    EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("displayName"), "Big:Bass/ 2");
    EXPECT_FALSE (bench.processor.presetDirty.load());
}

namespace
{
// The menu windows open on the desktop.
std::vector<juce::Component*> openMenuWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); juce::String (typeid (*c).name()).contains ("MenuWindow"))
            windows.push_back (c);
    return windows;
}
} // namespace

// Every menu the editor's parts open is drawn with the editor's look (the theme's font and arrows), and
// none outlives the editor whose look it borrows.
TEST_F (EditorFixture, EveryMenuTakesTheEditorsLook)
{
    auto& page = editor->getCanvasView();
    auto& strip = editor->getHeader().presetStrip;
    auto& chip = *page.getMidiSources().chips[2];
    auto& knob = page.getOsc1Card().getDcwKnob();

    const std::pair<const char*, std::function<void()>> menus[] = {
        { "preset strip", [&] { UiTestBench::click (strip, { 120.0f, 27.0f }, UiTestBench::rightButton()); } },
        { "source chip", [&] { UiTestBench::click (chip, chip.getLocalBounds().getCentre().toFloat()); } },
        { "matrix source", [&] { editor->getMatrixSlideOut().getRow (0).sourceButton.onClick(); } },
        { "knob", [&] { UiTestBench::click (knob, knob.getLocalBounds().getCentre().toFloat(), UiTestBench::rightButton()); } },
    };

    for (const auto& [name, open] : menus)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (openMenuWindows().empty());
        open();
        const auto windows = openMenuWindows();
        ASSERT_EQ (windows.size(), 1u);
        EXPECT_EQ (&windows[0]->getLookAndFeel(), &editor->getLookAndFeel());
        EXPECT_NE (&windows[0]->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());

        if (std::string (name) != "knob")
        {
            EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
            UiTestBench::deliverPendingMessages();
        }
    }

    // The knob's menu is still open: closing the editor takes it away.
    editor.reset();
    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (openMenuWindows().empty());
}

// The application keeps the file it started with as the last good copy only once the editor has drawn
// everything in it: a file that breaks drawing never becomes that copy.
TEST_F (EditorFixture, TheFirstCompletePaintIsAnnouncedOnceAndOutsideThePaint)
{
    int announced = 0;
    bool insidePaint = false;
    editor->onFirstCompletePaint = [&]
    {
        EXPECT_FALSE (insidePaint);
        ++announced;
    };

    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (announced, 0) << "announced before anything was drawn";

    insidePaint = true;
    UiTestBench::paint (*editor);
    UiTestBench::paint (*editor);
    insidePaint = false;
    EXPECT_EQ (announced, 0);

    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (announced, 1);
    UiTestBench::paint (*editor);
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (announced, 1);
}

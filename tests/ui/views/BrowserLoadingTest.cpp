/*
 * Checks how the preset browser auditions and loads presets, and how favourite flags are stored.
 * Most tests build a BrowserFixture, make a user sound with makeUsersOwnSound, then drive the view
 * with clicks and keys at the fixture's points. They compare the processor's state text, identity
 * and dirty flag with what they were before. A load reaches the processor's identity only through
 * the fixture's onPresetLoaded. brokenCatalogue supplies entries that cannot load, and the
 * favourite tests read the settings file back from disk.
 */
#include "BrowserFixture.h"

#include "ui/views/BrowserModel.h"

namespace
{
using vorrels::presets::Catalogue;
using vorrels::presets::PresetEntry;
using vorrels::test::BrowserFixture;
using vorrels::test::ScopedSettingsHome;
using vorrels::test::UiTestBench;
namespace browser = vorrels::ui::views::browser;

/** Sum of block levels of a held low note, then its release left to die away. */
double heldNoteLevel (VorrelsAudioProcessor& processor)
{
    // Two channels of 512 samples match the block size the fixture prepares with.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The note-on goes into the first block only; clearing midi after each block keeps it from
    // being sent again.
    midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    double sum = 0.0;

    // 24 blocks are 12288 samples, about 0.28 s at 44100 Hz. Only channel 0's RMS is summed.
    for (int block = 0; block < 24; ++block)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
        sum += (double) buffer.getRMSLevel (0, 0, 512);
    }

    // After all notes off, 200 blocks (102400 samples, over 2 s) let the release fade. A second
    // call on the same processor then starts from quiet rather than from this note's tail.
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    for (int block = 0; block < 200; ++block)
    {
        processor.processBlock (buffer, midi);
        midi.clear();
    }
    return sum;
}

juce::String stateText (VorrelsAudioProcessor& processor)
{
    // Returns the whole state as XML text; tests compare these strings to see whether any part of
    // the state changed.
    return processor.copyStateAsXml()->toString();
}

/** The user's own sound: a loaded preset, renamed and then edited. */
void makeUsersOwnSound (BrowserFixture& f)
{
    // The sound starts as a factory preset, then gets a user identity and one edited parameter, so
    // the dirty flag is set.
    f.bench.processor.replaceStateFromXml (*Catalogue::loadPresetXml ("init_reese.xml"));
    f.bench.processor.setPresetIdentity ("my reese", "user:/home/me/my reese.xml");
    f.bench.setValue ("filterCutoff", 432.0f);
    // An ASSERT inside a helper returns only from the helper; the calling test goes on either way.
    ASSERT_TRUE (f.bench.processor.presetDirty.load());
}

//==============================================================================
TEST (BrowserAudition, ChangesTheSoundButKeepsTheIdentity)
{
    BrowserFixture f;
    makeUsersOwnSound (f);
    const double ownLevel = heldNoteLevel (f.bench.processor);
    const auto ownState = stateText (f.bench.processor);

    const int row = f.rowOf ("clipped clav");
    ASSERT_GE (row, 0);
    UiTestBench::click (*f.view, f.auditionPoint (row));

    // An audition marks the row but leaves the selection on row 0 and keeps the user's identity.
    // It also clears the dirty flag while the sound changes.
    EXPECT_EQ (f.list().auditionRow, row);
    EXPECT_EQ (f.list().selectedRow, 0) << "auditioning does not select the row";
    EXPECT_EQ (f.bench.processor.getPresetName(), "my reese");
    EXPECT_EQ (f.bench.processor.getPresetSource(), "user:/home/me/my reese.xml");
    EXPECT_FALSE (f.bench.processor.presetDirty.load());
    EXPECT_NE (stateText (f.bench.processor), ownState);
    // The level must move by more than 5% of the user's level, so the audition reached the audio
    // and not only the state text.
    EXPECT_GT (std::abs (heldNoteLevel (f.bench.processor) - ownLevel), 0.05 * ownLevel);
    EXPECT_TRUE (f.loaded.isEmpty());
    EXPECT_EQ (f.closes, 0);

    UiTestBench::click (*f.view, f.auditionPoint (row)); // a second press unmarks and loads it again
    EXPECT_EQ (f.list().auditionRow, -1);
    EXPECT_EQ (f.bench.processor.getPresetName(), "my reese");
}

TEST (BrowserAudition, ClosingWithoutALoadBringsBackTheSoundFromBefore)
{
    struct Case
    {
        const char* how;
        std::function<void (BrowserFixture&)> close;
    };
    const Case cases[] = {
        { "Escape", [] (BrowserFixture& f) { EXPECT_TRUE (f.press (juce::KeyPress::escapeKey)); } },
        { "hidden by the editor", [] (BrowserFixture& f) { f.view->setVisible (false); } },
        { "destroyed with the editor", [] (BrowserFixture& f) { f.view.reset(); } },
    };

    // Each way of closing gets a fresh fixture, so one case's auditions cannot carry over to the
    // next.
    for (const auto& c : cases)
    {
        BrowserFixture f;
        makeUsersOwnSound (f);
        const auto ownState = stateText (f.bench.processor);

        // Two auditions are made in a row. Closing must bring back the state from before the
        // first, not the sound of the first audition.
        UiTestBench::click (*f.view, f.auditionPoint (f.rowOf ("clipped clav")));
        UiTestBench::click (*f.view, f.auditionPoint (f.rowOf ("distant choir")));
        ASSERT_NE (stateText (f.bench.processor), ownState);

        c.close (f);

        EXPECT_EQ (stateText (f.bench.processor), ownState) << c.how;
        EXPECT_NEAR (f.bench.value ("filterCutoff"), 432.0f, 0.5f) << c.how;
        EXPECT_EQ (f.bench.processor.getPresetName(), "my reese") << c.how;
        EXPECT_EQ (f.bench.processor.getPresetSource(), "user:/home/me/my reese.xml") << c.how;
        // The dirty flag comes back set, as it was before the auditions.
        EXPECT_TRUE (f.bench.processor.presetDirty.load()) << c.how;
        // When the view is destroyed, list() cannot be reached, so the audition mark is checked
        // only for the other cases.
        if (f.view != nullptr)
        {
            EXPECT_EQ (f.list().auditionRow, -1) << c.how;
        }
    }

    // Without an audition, closing leaves everything as it is.
    BrowserFixture f;
    makeUsersOwnSound (f);
    // The flag is cleared by hand. It stays clear after hiding, so closing without an audition
    // applied no stored state.
    f.bench.processor.presetDirty.store (false);
    f.view->setVisible (false);
    EXPECT_FALSE (f.bench.processor.presetDirty.load());
    EXPECT_NEAR (f.bench.value ("filterCutoff"), 432.0f, 0.5f);
}

TEST (BrowserAudition, LoadAfterAuditionsSetsTheIdentityAndCloses)
{
    struct Case
    {
        const char* how;
        std::function<void (BrowserFixture&, int row)> load;
    };
    const Case cases[] = {
        { "LOAD", [] (BrowserFixture& f, int row) { UiTestBench::click (*f.view, f.rowPoint (row)); UiTestBench::click (*f.view, f.loadPoint()); } },
        { "Return", [] (BrowserFixture& f, int row) { UiTestBench::click (*f.view, f.rowPoint (row)); EXPECT_TRUE (f.press (juce::KeyPress::returnKey)); } },
        { "double-click", [] (BrowserFixture& f, int row) { UiTestBench::doubleClick (*f.view, f.rowPoint (row)); } },
    };

    // Each case auditions clipped clav first, then loads distant choir, so the load must win over
    // the pending audition.
    for (const auto& c : cases)
    {
        BrowserFixture f;
        makeUsersOwnSound (f);
        const int clav = f.rowOf ("clipped clav"), choir = f.rowOf ("distant choir");
        UiTestBench::click (*f.view, f.auditionPoint (clav));

        c.load (f, choir);

        // Expects exactly one load callback with the chosen xml. The identity checked below is set
        // by the fixture's callback.
        EXPECT_EQ (f.loaded, juce::StringArray ("distant_choir.xml")) << c.how;
        EXPECT_EQ (f.closes, 1) << c.how;
        EXPECT_FALSE (f.view->isVisible()) << c.how;
        EXPECT_EQ (f.list().auditionRow, -1) << c.how;
        EXPECT_EQ (f.bench.processor.getPresetName(), "distant choir") << c.how;
        EXPECT_EQ (f.bench.processor.getPresetSource(), "factory:distant_choir.xml") << c.how;
        EXPECT_FALSE (f.bench.processor.presetDirty.load()) << c.how;
        // The reference is a separate processor loaded from the same file. The loaded state must
        // therefore match a clean load, with no trace of the user's edit or the audition.
        EXPECT_EQ (stateText (f.bench.processor), [] {
            VorrelsAudioProcessor fresh;
            fresh.replaceStateFromXml (*Catalogue::loadPresetXml ("distant_choir.xml"));
            return stateText (fresh);
        }()) << c.how;
    }
}

TEST (BrowserAudition, PressesOnTheAuditionButtonNeitherSelectNorLoad)
{
    BrowserFixture f;
    const int row = 3;
    UiTestBench::doubleClick (*f.view, f.auditionPoint (row)); // toggles twice, auditions twice

    EXPECT_EQ (f.list().auditionRow, -1);
    EXPECT_EQ (f.list().selectedRow, 0);
    EXPECT_TRUE (f.loaded.isEmpty());
    EXPECT_EQ (f.closes, 0);
    // After the two toggles the row is unmarked, yet the state from before the audition is still
    // held.
    EXPECT_TRUE (f.impl().hasStateBeforeAudition());

    UiTestBench::click (*f.view, f.rowPoint (2)); // a press on a row selects it
    EXPECT_EQ (f.list().selectedRow, 2);
    // The detail panel follows the selection to the very same entry pointer.
    EXPECT_EQ (f.detail().preset, f.list().rows[2]);
}

//==============================================================================
/** A catalogue whose entries point at resources that are not presets. */
Catalogue brokenCatalogue()
{
    Catalogue catalogue;
    vorrels::presets::Category category;
    category.id = "odd";
    category.name = "ODD";

    // Each shown name is the xml name up to its first dot, such as missing or init_sub.
    const std::pair<const char*, bool> entries[] = {
        { "missing.xml", true },       // claims to be there but is not
        { "manifest.xml", true },      // embedded, but not a preset
        { "UiBook.otf", true },        // not text at all
        { "init_clean.xml", false },   // not available
        { "init_sub.xml", true },      // a real preset
    };
    for (const auto& [xml, available] : entries)
    {
        PresetEntry entry;
        entry.xml = xml;
        entry.displayName = juce::String (xml).upToFirstOccurrenceOf (".", false, false);
        entry.available = available;
        category.presets.push_back (entry);
    }

    catalogue.categories.push_back (std::move (category));
    return catalogue;
}

TEST (BrowserLoading, AResourceThatIsNoPresetChangesNothing)
{
    BrowserFixture f (brokenCatalogue());
    f.pressSortButton(); // catalogue order
    makeUsersOwnSound (f);
    const auto ownState = stateText (f.bench.processor);

    // Rows 0 to 3 cannot load. Each is tried by audition, LOAD, Return and double-click in turn,
    // and none may touch the user's sound, identity or dirty flag.
    for (int row = 0; row < 4; ++row)
    {
        // Clearing the mark makes the audition click on each row a first press, whatever the row
        // before left marked.
        f.list().auditionRow = -1;
        UiTestBench::click (*f.view, f.auditionPoint (row));
        UiTestBench::click (*f.view, f.rowPoint (row));
        UiTestBench::click (*f.view, f.loadPoint());
        EXPECT_TRUE (f.press (juce::KeyPress::returnKey));
        UiTestBench::doubleClick (*f.view, f.rowPoint (row));

        const auto& name = f.list().rows[(size_t) row]->displayName;
        EXPECT_EQ (stateText (f.bench.processor), ownState) << name;
        EXPECT_EQ (f.bench.processor.getPresetName(), "my reese") << name;
        EXPECT_TRUE (f.bench.processor.presetDirty.load()) << name;
        EXPECT_TRUE (f.loaded.isEmpty()) << name;
        EXPECT_EQ (f.closes, 0) << name;
        EXPECT_TRUE (f.view->isVisible()) << name;
        // A failed audition stores no state to restore.
        EXPECT_FALSE (f.impl().hasStateBeforeAudition()) << name;
    }

    // Row 4 is a real preset, so the same path that refused rows 0 to 3 loads it.
    UiTestBench::click (*f.view, f.rowPoint (4));
    UiTestBench::click (*f.view, f.loadPoint());
    EXPECT_EQ (f.loaded, juce::StringArray ("init_sub.xml"));
    EXPECT_EQ (f.bench.processor.getPresetSource(), "factory:init_sub.xml");
}

TEST (BrowserLoading, ARowScrolledOutOfViewCannotBeClicked)
{
    BrowserFixture f;
    // 63 Down presses from row 0 select row 63.
    for (int i = 0; i < 63; ++i)
        f.press (juce::KeyPress::downKey);
    const int scroll = f.list().scrollOffset;
    // The list scrolls by 66 * 63 + 182 - 680 = 3660, which puts row 63's bottom at 84 + 66 * 64 -
    // 3660 = 648 in the view.
    ASSERT_EQ (scroll, 66 * 63 + 182 - 680);

    // Above the row area, at the place of rows scrolled away upwards.
    const juce::Point<float> abovePoints[] = { { 230.0f, 20.0f }, { 700.0f, 10.0f }, { 754.0f, 5.0f } };
    // Each point lies above y 84, where rowAt in list coordinates (x less 220) gives -1. Clicks
    // and double-clicks there must not select, audition or load a row scrolled up out of view.
    for (const auto point : abovePoints)
    {
        const int hiddenRow = f.list().rowAt (point.toInt() - juce::Point<int> (220, 0));
        EXPECT_EQ (hiddenRow, -1);
        UiTestBench::click (*f.view, point);
        UiTestBench::doubleClick (*f.view, point);
    }

    EXPECT_EQ (f.list().selectedRow, 63);
    EXPECT_EQ (f.list().auditionRow, -1);
    EXPECT_TRUE (f.loaded.isEmpty());
    EXPECT_FALSE (f.impl().hasStateBeforeAudition());

    // A row still (partly) in view can be.
    const int visibleRow = f.list().rowAt ({ 300, 100 });
    ASSERT_GE (visibleRow, 0);
    // View point (520, 100) is list point (300, 100), the point rowAt was asked about.
    UiTestBench::click (*f.view, { 520.0f, 100.0f });
    EXPECT_EQ (f.list().selectedRow, visibleRow);
}

//==============================================================================
TEST (BrowserFavourites, TheStarIsSavedAtOnceAndSurvivesARestart)
{
    juce::String first, second;
    {
        BrowserFixture f;
        first = f.list().rows[0]->xml;
        EXPECT_FALSE (f.detail().starButton.getToggleState());

        // The star writes through at once: the copy on disk holds true for row 0's xml right after
        // the click.
        UiTestBench::click (*f.view, f.starPoint());
        EXPECT_TRUE (f.detail().starButton.getToggleState());
        EXPECT_TRUE (ScopedSettingsHome::readFromDisk()->getBoolValue ("fav_" + first));

        f.press (juce::KeyPress::downKey);
        f.press (juce::KeyPress::downKey);
        second = f.list().rows[2]->xml;
        UiTestBench::click (*f.view, f.starPoint());
        UiTestBench::click (*f.view, f.starPoint());
        EXPECT_FALSE (f.detail().starButton.getToggleState());
        // Unstarring keeps the key and stores false in it.
        EXPECT_TRUE (ScopedSettingsHome::readFromDisk()->containsKey ("fav_" + second));
        EXPECT_FALSE (ScopedSettingsHome::readFromDisk()->getBoolValue ("fav_" + second));
        // A third press stars it again, leaving row 0 and row 2 of the first list as the two
        // favourites.
        UiTestBench::click (*f.view, f.starPoint());

        // Favourites only for the starred: the star shows for exactly these two, wherever they are shown.
        UiTestBench::click (*f.view, f.sidebarEntryPoint (0));
        // Assumes the list after the sidebar click holds at least 64 rows. Each row is shown
        // through showSelectedPreset, and its star must match the two starred names.
        for (int row = 0; row < 64; ++row)
        {
            UiTestBench::click (*f.view, f.rowPoint (0));
            f.list().selectedRow = row;
            f.impl().showSelectedPreset();
            const auto& xml = f.list().rows[(size_t) row]->xml;
            EXPECT_EQ (f.detail().starButton.getToggleState(), xml == first || xml == second) << xml;
        }

        const auto onDisk = ScopedSettingsHome::readFromDisk();
        int favouriteKeys = 0;
        for (const auto& key : onDisk->getAllProperties().getAllKeys())
            favouriteKeys += key.startsWith ("fav_") ? 1 : 0;
        // The count is 2 because each starred entry has exactly one key, and the one unstarred
        // once holds true again.
        EXPECT_EQ (favouriteKeys, 2);

        // The application restarts: the settings object is made again from the file.
        vorrels::files::closeSharedSettingsFile();
        f.view.reset();
        // The new view gets no callbacks and is not shown; only its star state is read.
        f.view = std::make_unique<vorrels::ui::views::BrowseView> (f.bench.processor, f.catalogue);
        f.view->setBounds (0, 0, 1100, 680);

        for (int row = 0; row < 64; ++row)
        {
            f.list().selectedRow = row;
            f.impl().showSelectedPreset();
            const auto& xml = f.list().rows[(size_t) row]->xml;
            EXPECT_EQ (f.detail().starButton.getToggleState(), xml == first || xml == second) << xml;
        }
    }
}

TEST (BrowserFavourites, FlagsReadAndWriteThroughTheSettingsFile)
{
    ScopedSettingsHome home;
    auto* settings = &vorrels::files::sharedSettingsFile();

    // Reading through a null settings pointer gives false.
    EXPECT_FALSE (browser::isFavourite (settings, "murk_line.xml"));
    EXPECT_FALSE (browser::isFavourite (nullptr, "murk_line.xml"));
    browser::setFavourite (nullptr, "murk_line.xml", true); // nothing to write to

    browser::setFavourite (settings, "murk_line.xml", true);
    EXPECT_TRUE (browser::isFavourite (settings, "murk_line.xml"));
    // A flag set true is stored as the text 1 and is already on disk, with nothing left to save.
    EXPECT_EQ (ScopedSettingsHome::readFromDisk()->getValue ("fav_murk_line.xml"), "1");
    EXPECT_FALSE (settings->needsToBeSaved());
}
} // namespace

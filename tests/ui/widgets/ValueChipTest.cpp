/*
 * Tests ValueChip, which shows and edits one processor parameter bound by its id. The cases cover
 * the text shown for each kind of parameter and typed values read back through the inline editor.
 * Mouse, wheel, key and typed edits must each form one parameter gesture, counted by
 * GestureCounter. A dropped modulation source fills or reuses a mod slot and draws a mark that
 * follows later slot changes. Other cases check the hover, press, drag-over and disabled paints,
 * and what happens when the chip is destroyed with an editor open, a drag under way or a refresh
 * still posted.
 */
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/GestureCounter.h"
#include "ui/widgets/ValueChip.h"

#include <gtest/gtest.h>

#include <thread>

using vorrels::test::GestureCounter;
using vorrels::test::UiTestBench;
using vorrels::ui::widgets::ValueChip;
namespace theme = vorrels::ui::theme;

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Writes a normalised value inside its own begin and end gesture, as a host would.
void setNormalised (UiTestBench& bench, const juce::String& id, float normalised)
{
    auto& p = bench.parameter (id);
    p.beginChangeGesture();
    p.setValueNotifyingHost (normalised);
    p.endChangeGesture();
}

// Opens the chip's inline editor with Return, types over the selected value and ends with the key.
void typeInto (ValueChip& chip, const juce::String& text, int endKey = juce::KeyPress::returnKey)
{
    ASSERT_TRUE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::returnKey)));
    auto* editor = chip.getInlineEditor();
    ASSERT_NE (editor, nullptr);
    UiTestBench::typeText (*editor, text);
    UiTestBench::pressKey (*editor, juce::KeyPress (endKey));
    // The commit is handled through the message loop, so pending messages are delivered before the
    // caller checks the result.
    UiTestBench::deliverPendingMessages();
}

juce::DragAndDropTarget::SourceDetails dragOf (const juce::String& sourceId)
{
    // A source drag that carries the id as a string, with no source component, at (10, 10).
    return { juce::var (sourceId), nullptr, { 10, 10 } };
}

// Inside the outline, left of the text: shows the chip's body and washes.
constexpr int bodyX = 2, bodyY = 11;
} // namespace

//==============================================================================
TEST (ValueChip, ValueTextsOfEveryKind)
{
    struct Case
    {
        const char* id;
        float value; // in the parameter's own units (an index for choices)
        const char* text;
    };

    // Cutoff reads in whole Hz below the kHz form, so 999.6 rounds to 1000 Hz while 1000.5 reads
    // 1.00 kHz. Levels at −90 dB and below share one text, while −89.5 still shows its number.
    // Times under a second read in whole ms, and from 1 s they read with two decimals.
    const Case cases[] = {
        { "filterCutoff", 20.0f, "20 Hz" },
        { "filterCutoff", 999.4f, "999 Hz" },
        { "filterCutoff", 999.6f, "1000 Hz" },
        { "filterCutoff", 1000.5f, "1.00 kHz" },
        { "filterCutoff", 20000.0f, "20.00 kHz" },
        { "lfo1Rate", 0.05f, "0.05 Hz" },
        { "lfo1Rate", 20.0f, "20.00 Hz" },
        { "lfoSyncBpm", 120.0f, "120" },
        { "lfoSyncBpm", 40.0f, "40" },
        { "outputGain", -6.0f, "\xe2\x88\x92" "6.0 dB" },
        { "outputGain", 0.0f, "0.0 dB" },
        { "outputGain", 6.0f, "6.0 dB" },
        { "osc1Level", -60.0f, "\xe2\x88\x92" "60.0 dB" },
        { "subLevel", -120.0f, "\xe2\x88\x92\xe2\x88\x9e dB" },
        { "subLevel", -90.0f, "\xe2\x88\x92\xe2\x88\x9e dB" },
        { "subLevel", -89.5f, "\xe2\x88\x92" "89.5 dB" },
        { "noiseLevel", -90.0f, "\xe2\x88\x92\xe2\x88\x9e dB" },
        { "drive", 24.0f, "24.0 dB" },
        { "driveGain", -12.0f, "\xe2\x88\x92" "12.0 dB" },
        { "filterEnvAmount", 12.0f, "+12.0 st" },
        { "filterEnvAmount", 0.0f, "+0.0 st" },
        { "filterEnvAmount", -12.0f, "\xe2\x88\x92" "12.0 st" },
        { "filterEnvAmount", 48.0f, "+48.0 st" },
        { "osc2Detune", 7.0f, "7.0 \xc2\xa2" },
        { "osc2Detune", -100.0f, "\xe2\x88\x92" "100.0 \xc2\xa2" },
        { "osc2DetuneHz", -20.0f, "\xe2\x88\x92" "20.0 Hz" },
        { "osc2DetuneHz", 1.5f, "1.5 Hz" },
        { "osc2PhaseOffset", -180.0f, "\xe2\x88\x92" "180\xc2\xb0" },
        { "lfo1Phase", 90.0f, "90\xc2\xb0" },
        { "ampAttack", 0.005f, "5 ms" },
        { "ampAttack", 0.001f, "1 ms" },
        { "filterDecay", 0.9996f, "1000 ms" },
        { "osc1DcwRelease", 1.0f, "1.00 s" },
        { "osc2DcwAttack", 4.0f, "4.00 s" },
        { "glideTime", 0.0f, "0 ms" },
        { "glideTime", 2.0f, "2.00 s" },
        { "ampSustain", 1.0f, "100%" },
        { "filterSustain", 0.0f, "0%" },
        { "lfo1Depth", 0.35f, "35%" },
        { "subDcwDepth", 0.5f, "50%" },
        { "filterReso", 0.5f, "0.50" },
        { "osc1PulseWidth", 0.05f, "5%" },
        { "osc2PulseWidth", 0.95f, "95%" },
        { "oscDrift", 0.25f, "25%" },
        { "velToDrive", 1.0f, "100%" },
        { "noiseRouting", 1.0f, "100%" },
        { "mod2Amount", -0.35f, "\xe2\x88\x92" "35%" },
        { "mod2Amount", 0.35f, "35%" },
        { "mod4Amount", -1.0f, "\xe2\x88\x92" "100%" },
        { "mod3Amount", 0.0f, "0%" },
        { "filterModel", 2.0f, "STATE" },
        { "lfo1Shape", 3.0f, "S&H" },
        { "drivePosition", 1.0f, "POST FILTER" },
        { "octave", 0.0f, "-2" },
        { "lfo1Sync", 1.0f, "SYNC" },
        { "legato", 1.0f, "ON" },
        { "syncOsc1", 0.0f, "OFF" },
    };

    UiTestBench bench;

    for (const auto& c : cases)
    {
        ValueChip chip (bench.processor.apvts, c.id, "caption");
        // One bench serves every case, and each case sets its own parameter before reading the
        // text.
        bench.setValue (c.id, c.value);
        EXPECT_EQ (chip.valueText(), utf8 (c.text)) << c.id << " at " << c.value;
    }
}

TEST (ValueChip, EveryParameterHasATextOfItsOwn)
{
    UiTestBench bench;

    for (auto* p : bench.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (ranged, nullptr);
        // Binds a chip by id to each parameter the processor reports.
        ValueChip chip (bench.processor.apvts, ranged->getParameterID(), {});
        EXPECT_TRUE (chip.valueText().isNotEmpty()) << ranged->getParameterID();
    }
}

TEST (ValueChip, SyncedRateShowsDivisions)
{
    UiTestBench bench;
    ValueChip chip (bench.processor.apvts, "lfo1Rate", "rate");
    bench.setValue ("lfo1Sync", 1.0f);

    // With sync on, normalised positions of lfo1Rate read as divisions: 0 is 1/1, 0.5 is 1/8 and 1
    // is 1/32.
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "1/1" }, { 1.0f / 9.0f, "1/2" }, { 0.5f, "1/8" }, { 7.0f / 9.0f, "1/16" }, { 1.0f, "1/32" },
    };

    for (const auto& [normalised, label] : cases)
    {
        setNormalised (bench, "lfo1Rate", normalised);
        EXPECT_EQ (chip.valueText(), label) << normalised;
    }

    bench.setValue ("lfo1Sync", 0.0f);
    // With sync off again, the last position, normalised 1, reads as the 20 Hz top of the free
    // rate.
    EXPECT_EQ (chip.valueText(), "20.00 Hz");
}

TEST (ValueChip, UnboundChipShowsItsOwnerTextAndIgnoresInput)
{
    ValueChip chip;
    // An unbound chip starts at 87 × 22 and shows no text until setText is called.
    EXPECT_EQ (chip.getWidth(), 87);
    EXPECT_EQ (chip.getHeight(), 22);
    EXPECT_EQ (chip.valueText(), "");

    chip.setText (utf8 ("+7.0 \xc2\xa2"));
    EXPECT_EQ (chip.valueText(), utf8 ("+7.0 \xc2\xa2"));
    // The accessible description mirrors the text that was set.
    EXPECT_EQ (chip.getDescription(), chip.valueText());

    const auto before = UiTestBench::paint (chip);
    // Drag, double-click and keys are all ignored: no key is consumed, no editor opens and the
    // pixels stay the same.
    UiTestBench::drag (chip, { 40.0f, 11.0f }, { 40.0f, -50.0f });
    UiTestBench::doubleClick (chip, { 40.0f, 11.0f });
    EXPECT_FALSE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (chip.getInlineEditor(), nullptr);
    EXPECT_EQ (UiTestBench::differingPixels (before, UiTestBench::paint (chip)), 0);

    UiTestBench bench;
    // An id the processor does not have makes the chip behave as an unbound one.
    ValueChip unknown (bench.processor.apvts, "noSuchParameter", "x");
    unknown.setText ("fixed");
    EXPECT_EQ (unknown.valueText(), "fixed");
    EXPECT_FALSE (UiTestBench::pressKey (unknown, juce::KeyPress (juce::KeyPress::upKey)));
}

TEST (ValueChip, AccessibleTexts)
{
    UiTestBench bench;
    ValueChip captioned (bench.processor.apvts, "filterCutoff", "cutoff");
    ValueChip bare (bench.processor.apvts, "filterReso", {});
    EXPECT_EQ (captioned.getTitle(), "cutoff");
    // Without a caption, the title falls back to the parameter id.
    EXPECT_EQ (bare.getTitle(), "filterReso");
    EXPECT_EQ (bare.getHelpText(), "Drag vertically, use arrow keys, or double-click to type a value.");
    EXPECT_TRUE (bare.getWantsKeyboardFocus());
}

//==============================================================================
TEST (ValueChip, TypedValuesReadBackInTheUnitsShown)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expected; // own units; NaN: unchanged
    };

    // NaN marks cases in which the value must stay as it was and no gesture may begin.
    const auto unchanged = std::numeric_limits<float>::quiet_NaN();

    const Case cases[] = {
        { "filterCutoff", "1.5 kHz", 1500.0f },
        { "filterCutoff", "1.5k", 1500.0f },
        { "filterCutoff", "440", 440.0f },
        { "filterCutoff", "440 Hz", 440.0f },
        { "filterCutoff", "5", 20.0f },          // held to the range
        { "filterCutoff", "abc", unchanged },    // no number: nothing changes
        { "filterCutoff", " ", unchanged },
        { "ampAttack", "250 ms", 0.25f },
        { "ampAttack", "0.5", 0.5f },
        { "ampAttack", "10 s", 4.0f },
        { "glideTime", "1.2 s", 1.2f },
        { "ampSustain", "35%", 0.35f },
        { "ampSustain", "0.2", 0.2f },
        { "ampSustain", "50", 1.0f },            // a bare number is in the parameter's own units
        { "outputGain", "-6 dB", -6.0f },
        { "outputGain", "\xe2\x88\x92" "6 dB", -6.0f },
        { "outputGain", "\xe2\x88\x92\xe2\x88\x9e dB", -60.0f },
        { "mod1Amount", "\xe2\x88\x92" "35%", -0.35f },
        { "filterEnvAmount", "+12.0 st", 12.0f },
        { "osc2Detune", "7.0 \xc2\xa2", 7.0f },
        { "osc2DetuneHz", "1.5k", 20.0f },
        { "lfo1Phase", "\xe2\x88\x92" "90\xc2\xb0", -90.0f },
        { "lfoSyncBpm", "128", 128.0f },
        { "filterReso", "0.75", 0.75f },
        { "filterModel", "state", 2.0f },        // choices read back by name
        { "filterModel", "1", 1.0f },
        { "filterModel", "none", unchanged },
        { "legato", "on", 1.0f },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        ValueChip chip (bench.processor.apvts, c.id, {});
        const auto before = bench.value (c.id);
        // The counter is attached after before is read, so only the typed commit is counted.
        GestureCounter counter (bench.parameter (c.id));

        typeInto (chip, utf8 (c.typed));

        // Return closes the editor whether or not the text parsed.
        EXPECT_EQ (chip.getInlineEditor(), nullptr);

        if (std::isnan (c.expected))
        {
            EXPECT_EQ (bench.value (c.id), before) << c.id << " " << c.typed;
            EXPECT_EQ (counter.begins, 0) << c.id << " " << c.typed;
        }
        else
        {
            // The tolerance is 1e-4 relative plus 1e-4 absolute. For 1500 that accepts ±0.1501,
            // and for 0 it accepts ±1e-4.
            EXPECT_NEAR (bench.value (c.id), c.expected, std::abs (c.expected) * 1.0e-4f + 1.0e-4f) << c.id << " " << c.typed;
            EXPECT_TRUE (counter.oneGesture()) << c.id << " " << c.typed;
        }
    }
}

TEST (ValueChip, TypedDivisionOnASyncedRate)
{
    UiTestBench bench;
    bench.setValue ("lfo1Sync", 1.0f);
    ValueChip chip (bench.processor.apvts, "lfo1Rate", {});
    typeInto (chip, "1/16");
    // A division typed on a synced rate reads back as that same division.
    EXPECT_EQ (chip.valueText(), "1/16");
}

TEST (ValueChip, InlineEditorOpensWithTheValueAndEndsAsTheKeySays)
{
    UiTestBench bench;
    ValueChip chip (bench.processor.apvts, "filterCutoff", "cutoff");
    setNormalised (bench, "filterCutoff", 0.5f); // the geometric mean of 20 Hz and 20 kHz

    UiTestBench::doubleClick (chip, { 40.0f, 11.0f });
    auto* editor = chip.getInlineEditor();
    ASSERT_NE (editor, nullptr);
    // The editor opens with the raw value to four decimals, 632.4555 for √(20 × 20000), and all
    // eight characters selected so that typing replaces them.
    EXPECT_TRUE (editor->getText().startsWith ("632.455")) << editor->getText(); // four decimals
    EXPECT_EQ (editor->getText().length(), 8);
    // The editor is inset 4 px left and right and 2 px top and bottom: 87 − 8 = 79 and 22 − 4 =
    // 18. At 120 × 30 the same insets give 112 × 26.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 2, 79, 18));
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), 8);

    chip.setSize (120, 30);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (4, 2, 112, 26));

    // Escape discards what was typed.
    UiTestBench::typeText (*editor, "1000");
    UiTestBench::pressKey (*editor, juce::KeyPress (juce::KeyPress::escapeKey));
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (chip.getInlineEditor(), nullptr);
    EXPECT_NEAR (bench.value ("filterCutoff"), 632.4555f, 0.01f) << "unchanged";

    // Focus loss commits, once.
    GestureCounter counter (bench.parameter ("filterCutoff"));
    ASSERT_TRUE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::spaceKey)));
    editor = chip.getInlineEditor();
    ASSERT_NE (editor, nullptr);
    UiTestBench::typeText (*editor, "2k");
    // Focus loss commits 2k. The Return that follows must not commit a second time, so exactly one
    // gesture is counted.
    editor->focusLost (juce::Component::focusChangedByMouseClick);
    UiTestBench::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
    UiTestBench::deliverPendingMessages();
    EXPECT_NEAR (bench.value ("filterCutoff"), 2000.0f, 0.5f);
    EXPECT_TRUE (counter.oneGesture());
    EXPECT_EQ (chip.getInlineEditor(), nullptr);
}

TEST (ValueChip, DestroyingAChipWhileItsEditorIsOpenIsSafe)
{
    UiTestBench bench;
    GestureCounter counter (bench.parameter ("filterReso"));
    // SafePointer clears itself when the editor is deleted, so the test can confirm the editor
    // went with the chip.
    juce::Component::SafePointer<juce::TextEditor> editor;
    {
        ValueChip chip (bench.processor.apvts, "filterReso", {});
        ASSERT_TRUE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::returnKey)));
        editor = chip.getInlineEditor();
        UiTestBench::typeText (*editor, "0.9");
        UiTestBench::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
        editor->focusLost (juce::Component::focusChangedByMouseClick);
        bench.setValue ("filterReso", 0.1f); // a refresh queued for the chip as well
    }

    // The messages queued by Return, by the focus loss and by the write arrive after the chip is
    // gone.
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (editor, nullptr);
    // The typed 0.9 is never committed: setValue made the only gesture, and the value stays at
    // 0.1.
    EXPECT_EQ (counter.begins, 1) << "only the bench's own write";
    EXPECT_NEAR (bench.value ("filterReso"), 0.1f, 1.0e-6f);
}

TEST (ValueChip, ListenerCalledFromAnotherThreadOnlyPosts)
{
    UiTestBench bench;
    auto chip = std::make_unique<ValueChip> (bench.processor.apvts, "outputGain", juce::String());

    // The write happens off the message thread. The chip only posts a refresh, so its text changes
    // once pending messages are delivered.
    std::thread automation ([&] { setNormalised (bench, "outputGain", 0.25f); });
    automation.join();
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (chip->valueText(), utf8 ("\xe2\x88\x92" "43.5 dB"));

    std::thread late ([&] { setNormalised (bench, "outputGain", 0.75f); });
    late.join();
    chip.reset(); // the posted refresh finds the chip gone
    // Delivering the stale refresh after the chip is destroyed must not reach it.
    UiTestBench::deliverPendingMessages();
}

//==============================================================================
TEST (ValueChip, EachEditIsOneGesture)
{
    struct Case
    {
        const char* name;
        const char* id;
        std::function<void (ValueChip&)> edit;
        float normalisedChange; // of the parameter, from 0.5 (NaN: not checked)
    };

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto shiftDrag = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto ctrlDrag = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

    // From 0.5, a plain drag moves 0.005 per pixel: 40 px up gives +0.2, 20 px down gives −0.1,
    // and a drag past the top stops at 1, which is +0.5. Shift or ctrl divides the speed by ten,
    // so 100 px gives +0.05. An arrow key steps 0.01, or 0.001 with shift.
    const Case cases[] = {
        { "drag up", "filterReso", [] (ValueChip& c) { UiTestBench::drag (c, { 40, 11 }, { 40, -29 }, 8); }, 0.2f },
        { "drag down", "filterReso", [] (ValueChip& c) { UiTestBench::drag (c, { 40, 11 }, { 40, 31 }, 8); }, -0.1f },
        { "drag past the top", "filterReso", [] (ValueChip& c) { UiTestBench::drag (c, { 40, 11 }, { 40, -400 }); }, 0.5f },
        { "shift drag", "filterReso", [=] (ValueChip& c) { UiTestBench::drag (c, { 40, 11 }, { 40, -89 }, 4, shiftDrag); }, 0.05f },
        { "ctrl drag", "filterReso", [=] (ValueChip& c) { UiTestBench::drag (c, { 40, 11 }, { 40, -89 }, 4, ctrlDrag); }, 0.05f },
        { "wheel", "filterReso", [] (ValueChip& c) { UiTestBench::wheel (c, { 40, 11 }, UiTestBench::wheelNotch); }, 0.15f * UiTestBench::wheelNotch },
        { "key up", "filterReso", [] (ValueChip& c) { UiTestBench::pressKey (c, juce::KeyPress (juce::KeyPress::upKey)); }, 0.01f },
        { "key right", "filterReso", [] (ValueChip& c) { UiTestBench::pressKey (c, juce::KeyPress (juce::KeyPress::rightKey)); }, 0.01f },
        { "key left", "filterReso", [] (ValueChip& c) { UiTestBench::pressKey (c, juce::KeyPress (juce::KeyPress::leftKey)); }, -0.01f },
        { "shift key down", "filterReso", [=] (ValueChip& c) { UiTestBench::pressKey (c, juce::KeyPress (juce::KeyPress::downKey, shift, 0)); }, -0.001f },
        { "typed", "filterReso", [] (ValueChip& c) { typeInto (c, "0.8"); }, 0.3f },
        { "click on/off", "legato", [] (ValueChip& c) { UiTestBench::click (c, { 40, 11 }); }, std::numeric_limits<float>::quiet_NaN() },
        { "space on/off", "legato", [] (ValueChip& c) { UiTestBench::pressKey (c, juce::KeyPress (juce::KeyPress::spaceKey)); }, std::numeric_limits<float>::quiet_NaN() },
        { "choice step", "filterModel", [] (ValueChip& c) { UiTestBench::pressKey (c, juce::KeyPress (juce::KeyPress::upKey)); }, std::numeric_limits<float>::quiet_NaN() },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        // filterReso starts mid-range so both directions have room, while legato and filterModel
        // start at 0.
        setNormalised (bench, c.id, juce::String (c.id) == "filterReso" ? 0.5f : 0.0f);
        ValueChip chip (bench.processor.apvts, c.id, {});
        const auto before = bench.parameter (c.id).getValue();
        GestureCounter counter (bench.parameter (c.id));

        c.edit (chip);

        // Each edit must open and close exactly one gesture, however many moves it takes, and must
        // write at least one change.
        EXPECT_TRUE (counter.oneGesture()) << c.name << ": " << counter.begins << " begins, " << counter.ends << " ends";
        EXPECT_GT (counter.changes, 0) << c.name;
        if (! std::isnan (c.normalisedChange))
        {
            EXPECT_NEAR (bench.parameter (c.id).getValue() - before, c.normalisedChange, 1.0e-4f) << c.name;
        }
    }
}

TEST (ValueChip, OnOffAndChoiceChips)
{
    UiTestBench bench;
    ValueChip toggle (bench.processor.apvts, "legato", {});
    ValueChip choice (bench.processor.apvts, "filterModel", {});

    // A click turns the on/off chip on, and Space turns it off again.
    UiTestBench::click (toggle, { 40, 11 });
    EXPECT_EQ (bench.value ("legato"), 1.0f);
    UiTestBench::pressKey (toggle, juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (bench.value ("legato"), 0.0f);

    // A double-click flips twice, back to where it was, then opens the editor.
    UiTestBench::doubleClick (toggle, { 40, 11 });
    EXPECT_EQ (bench.value ("legato"), 0.0f);
    EXPECT_NE (toggle.getInlineEditor(), nullptr);

    // Arrows stop at the ends without writing.
    GestureCounter counter (bench.parameter ("filterModel"));
    // Down at the first choice is consumed but writes nothing.
    EXPECT_TRUE (UiTestBench::pressKey (choice, juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (counter.begins, 0);
    // Of five presses up, only three write, reaching the last choice, PHASE. The extra presses
    // write nothing.
    for (int i = 0; i < 5; ++i)
        UiTestBench::pressKey (choice, juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_EQ (choice.valueText(), "PHASE");
    EXPECT_EQ (counter.begins, 3);
    EXPECT_EQ (counter.ends, 3);

    // Space on a choice opens the editor; other keys are left to the parent.
    EXPECT_TRUE (UiTestBench::pressKey (choice, juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_NE (choice.getInlineEditor(), nullptr);
    EXPECT_FALSE (UiTestBench::pressKey (choice, juce::KeyPress ('a')));
}

TEST (ValueChip, FineKeyMidDragContinuesWithoutAJump)
{
    UiTestBench bench;
    setNormalised (bench, "filterReso", 0.5f);
    ValueChip chip (bench.processor.apvts, "filterReso", {});
    const auto plain = UiTestBench::leftButton();
    const auto fine = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    auto& p = bench.parameter ("filterReso");
    GestureCounter counter (p);

    // Builds a drag event at the given y with the given modifiers, anchored at the press point
    // (40, 11).
    const auto event = [&] (float y, juce::ModifierKeys mods)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 40.0f, y }, mods, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &chip, &chip, juce::Time(), { 40.0f, 11.0f }, juce::Time(), 1, true);
    };

    // A change of modifier re-anchors the drag at the current point instead of reapplying the
    // whole travel at the new speed. 20 px plain gives +0.1, 20 px fine gives +0.01, and a further
    // 20 px plain gives +0.1, ending at 0.71.
    chip.mouseDown (event (11.0f, plain));
    chip.mouseDrag (event (-9.0f, plain)); // 20 px up: +0.1
    EXPECT_NEAR (p.getValue(), 0.6f, 1.0e-4f);
    chip.mouseDrag (event (-9.0f, fine)); // shift pressed where the mouse is: no change
    EXPECT_NEAR (p.getValue(), 0.6f, 1.0e-4f);
    chip.mouseDrag (event (-29.0f, fine)); // 20 px more, fine: +0.01
    EXPECT_NEAR (p.getValue(), 0.61f, 1.0e-4f);
    chip.mouseDrag (event (-29.0f, plain)); // shift released: no change
    EXPECT_NEAR (p.getValue(), 0.61f, 1.0e-4f);
    chip.mouseDrag (event (-49.0f, plain));
    EXPECT_NEAR (p.getValue(), 0.71f, 1.0e-4f);
    chip.mouseUp (event (-49.0f, plain));
    EXPECT_TRUE (counter.oneGesture());
}

TEST (ValueChip, DisabledChipIgnoresInput)
{
    UiTestBench bench;
    ValueChip chip (bench.processor.apvts, "filterReso", {});
    chip.setEnabled (false);
    GestureCounter counter (bench.parameter ("filterReso"));

    // After setEnabled(false), no drag, wheel, double-click or key starts a gesture or opens the
    // editor.
    UiTestBench::drag (chip, { 40, 11 }, { 40, -50 });
    UiTestBench::wheel (chip, { 40, 11 }, 1.0f);
    UiTestBench::doubleClick (chip, { 40, 11 });
    EXPECT_FALSE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (counter.begins, 0);
    EXPECT_EQ (chip.getInlineEditor(), nullptr);
}

TEST (ValueChip, DestroyedMidDragClosesItsGesture)
{
    UiTestBench bench;
    GestureCounter counter (bench.parameter ("filterReso"));
    {
        ValueChip chip (bench.processor.apvts, "filterReso", {});
        UiTestBench::drag (chip, { 40, 11 }, { 40, 0 }); // a full drag first
        juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 40.0f, 11.0f },
                                UiTestBench::leftButton(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &chip, &chip, juce::Time(),
                                { 40.0f, 11.0f }, juce::Time(), 1, false);
        // A second press starts a drag gesture, and the chip's destruction at the closing brace
        // must end it.
        chip.mouseDown (press);
    }
    // Two begins come from the two presses, and two ends, the second one from the destructor.
    EXPECT_EQ (counter.begins, 2);
    EXPECT_EQ (counter.ends, 2);
}

//==============================================================================
TEST (ValueChip, DropFillsTheSlotAssignModulationPicks)
{
    UiTestBench bench; // slot 1: velocity to amp; slots 2 to 4 off
    ValueChip cutoff (bench.processor.apvts, "filterCutoff", "cutoff");

    EXPECT_TRUE (cutoff.isInterestedInDragSource (dragOf ("lfo1")));
    // Only a non-empty string description is accepted. An empty string or a number is refused.
    EXPECT_FALSE (cutoff.isInterestedInDragSource (dragOf ("")));
    EXPECT_FALSE (cutoff.isInterestedInDragSource ({ juce::var (5), nullptr, {} }));

    // Slot 1 already holds velocity to amp, so lfo1 (source 5) goes into slot 2, aimed at cutoff
    // (destination 1), with the default amount of 0.35.
    cutoff.itemDropped (dragOf ("lfo1"));
    EXPECT_EQ (bench.value ("mod2Source"), 5.0f);
    EXPECT_EQ (bench.value ("mod2Dest"), 1.0f);
    EXPECT_NEAR (bench.value ("mod2Amount"), 0.35f, 1.0e-6f);

    // A second source on the same chip reuses the slot aimed at it.
    cutoff.itemDropped (dragOf ("dcw2Env"));
    EXPECT_EQ (bench.value ("mod2Source"), 7.0f);
    EXPECT_EQ (bench.value ("mod3Source"), 0.0f);

    // The destination index of each chip id.
    const std::pair<const char*, float> chips[] = { { "osc2PhaseOffset", 12.0f }, { "outputGain", 19.0f }, { "filterEnvAmount", 15.0f } };
    // Each chip id has a fixed destination index, and the key chip is source 2.
    for (const auto& [id, destination] : chips)
    {
        UiTestBench fresh;
        ValueChip chip (fresh.processor.apvts, id, {});
        chip.itemDropped (dragOf ("key"));
        EXPECT_EQ (fresh.value ("mod2Dest"), destination) << id;
        EXPECT_EQ (fresh.value ("mod2Source"), 2.0f) << id;
    }
}

TEST (ValueChip, DropMarkShowsTheSourceColourAndGoesOnAFailedDrop)
{
    UiTestBench bench;
    ValueChip chip (bench.processor.apvts, "filterCutoff", {});
    const auto rest = UiTestBench::paint (chip);

    chip.itemDropped (dragOf ("lfo1"));
    const auto marked = UiTestBench::paint (chip);
    // The mark is drawn in the lfo1 colour at (43, 21) and (3, 20).
    EXPECT_LE (UiTestBench::colourDistance (marked.getPixelAt (43, 21), theme::sourceColour ("lfo1")), 2);
    EXPECT_LE (UiTestBench::colourDistance (marked.getPixelAt (3, 20), theme::sourceColour ("lfo1")), 2);
    // Exactly 2 × 83 pixels change by more than a distance of 2, so the mark is the only change
    // from rest.
    EXPECT_EQ (UiTestBench::differingPixels (rest, marked, 2), 2 * 83);

    // Every slot busy elsewhere: nothing assigned, the mark goes.
    for (int slot = 2; slot <= 4; ++slot)
    {
        // Slots 2 to 4 get source 1 with destinations 4, 5 and 6. Slot 2 is then aimed at 14, so
        // no slot is free or aimed at cutoff.
        bench.setValue ("mod" + juce::String (slot) + "Source", 1.0f);
        bench.setValue ("mod" + juce::String (slot) + "Dest", 2.0f + (float) slot);
    }
    bench.setValue ("mod2Dest", 14.0f); // the cutoff slot now aims elsewhere

    chip.itemDropped (dragOf ("key"));
    // With no slot to take, the drop assigns nothing and the earlier lfo1 mark is cleared.
    EXPECT_EQ (UiTestBench::differingPixels (rest, UiTestBench::paint (chip), 2), 0);

    // Chips without a destination route nothing.
    for (const auto* id : { "lfoSyncBpm", "ampAttack" })
    {
        UiTestBench fresh;
        ValueChip none (fresh.processor.apvts, id, {});
        none.itemDropped (dragOf ("lfo1"));
        // Neither id is a destination, so slot 2 stays off.
        EXPECT_EQ (fresh.value ("mod2Source"), 0.0f) << id;
    }

    // An unknown source id routes nothing either.
    UiTestBench fresh;
    ValueChip wrongCase (fresh.processor.apvts, "filterCutoff", {});
    // Source ids are matched case-sensitively, so LFO1 does not match lfo1.
    wrongCase.itemDropped (dragOf ("LFO1"));
    EXPECT_EQ (fresh.value ("mod2Source"), 0.0f);
}

// The mark shows the slots as they are, whoever changes them: the matrix, another control, a preset.
TEST (ValueChip, DropMarkFollowsTheSlots)
{
    UiTestBench bench;
    ValueChip chip (bench.processor.apvts, "filterCutoff", {});
    const auto rest = UiTestBench::paint (chip);
    const auto markAt = [&chip] { return UiTestBench::paint (chip).getPixelAt (43, 21); };

    chip.itemDropped (dragOf ("lfo1"));
    ASSERT_LE (UiTestBench::colourDistance (markAt(), theme::sourceColour ("lfo1")), 2);

    struct Step
    {
        const char* id;
        float value;
        const char* mark; // nullptr: no mark
    };
    // Each step changes one slot parameter, and the mark must follow. The first slot aimed at
    // cutoff that has a source set decides the colour.
    const Step steps[] = {
        { "mod2Source", 0.0f, nullptr },   // cleared in the matrix
        { "mod2Source", 6.0f, "dcw1Env" }, // a source picked again for the same slot
        { "mod2Dest", 14.0f, nullptr },    // the slot aimed elsewhere
        { "mod4Dest", 1.0f, nullptr },     // a slot aimed here but with its source off
        { "mod4Source", 4.0f, "aftertouch" },
        { "mod2Dest", 1.0f, "dcw1Env" },   // the first slot aimed here wins, as on the knob's ring
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.id) + " " + juce::String (step.value));
        bench.setValue (step.id, step.value);
        // Slot changes reach the chip through posted messages, so they are delivered before the
        // chip is painted.
        UiTestBench::deliverPendingMessages();
        if (step.mark == nullptr)
            EXPECT_EQ (UiTestBench::differingPixels (rest, UiTestBench::paint (chip), 2), 0);
        else
            EXPECT_LE (UiTestBench::colourDistance (markAt(), theme::sourceColour (step.mark)), 2);
    }

    // A preset without the routing: the mark goes with it.
    VorrelsAudioProcessor fresh;
    // Replaces the whole state with a fresh processor's state, after which the mark must be gone.
    bench.processor.replaceStateFromXml (*fresh.copyStateAsXml());
    UiTestBench::deliverPendingMessages();
    EXPECT_EQ (UiTestBench::differingPixels (rest, UiTestBench::paint (chip), 2), 0);

    // A chip built while its parameter is already routed shows the mark at once.
    bench.setValue ("mod3Dest", 1.0f);
    bench.setValue ("mod3Source", 2.0f);
    // Slot 3 already aims key (source 2) at cutoff when this chip is built.
    ValueChip later (bench.processor.apvts, "filterCutoff", {});
    EXPECT_LE (UiTestBench::colourDistance (UiTestBench::paint (later).getPixelAt (43, 21), theme::sourceColour ("key")), 2);
}

//==============================================================================
TEST (ValueChip, StatesThatChangeColour)
{
    UiTestBench bench;
    ValueChip chip (bench.processor.apvts, "filterReso", {});
    const auto body = [&] { return UiTestBench::paint (chip).getPixelAt (bodyX, bodyY); };
    const auto rest = body();
    // At rest the body sample is the raised colour.
    EXPECT_LE (UiTestBench::colourDistance (rest, theme::raised), 2);

    const juce::MouseEvent move (juce::Desktop::getInstance().getMainMouseSource(), { 40.0f, 11.0f }, {}, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &chip, &chip, juce::Time(), { 40.0f, 11.0f }, juce::Time(), 0, false);
    // Hover and exit are driven by direct calls with a constructed event.
    chip.mouseEnter (move);
    const auto hovered = body();
    EXPECT_GT (hovered.getBrightness(), rest.getBrightness());
    chip.mouseExit (move);
    EXPECT_EQ (body(), rest);

    // Pressed: darker while the drag lasts.
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), { 40.0f, 11.0f },
                                  UiTestBench::leftButton(), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &chip, &chip, juce::Time(),
                                  { 40.0f, 11.0f }, juce::Time(), 1, false);
    // mouseDown darkens the body, and mouseUp restores the rest colour exactly.
    chip.mouseDown (press);
    EXPECT_LT (body().getBrightness(), rest.getBrightness());
    chip.mouseUp (press);
    EXPECT_EQ (body(), rest);

    // A source dragged over: tinted body and a modulation-coloured outline.
    chip.itemDragEnter (dragOf ("lfo1"));
    const auto over = UiTestBench::paint (chip);
    EXPECT_NE (over.getPixelAt (bodyX, bodyY), rest);
    // Column 0 at bodyY lies on the outline, which is drawn near the modulation colour during
    // drag-over.
    EXPECT_LE (UiTestBench::colourDistance (over.getPixelAt (0, bodyY), theme::modulation), 40);
    chip.itemDragExit (dragOf ("lfo1"));
    EXPECT_EQ (body(), rest);

    // Disabled: a darker body and the value in the disabled text colour.
    const auto brightest = [] (const juce::Image& image)
    {
        float most = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };
    const auto enabledImage = UiTestBench::paint (chip);
    chip.setEnabled (false);
    const auto disabledImage = UiTestBench::paint (chip);
    EXPECT_LT (disabledImage.getPixelAt (bodyX, bodyY).getBrightness(), rest.getBrightness());
    EXPECT_NEAR (brightest (enabledImage), theme::textBright.getBrightness(), 0.05f);
    // The disabled chip's brightest pixel must stay below textDisabled's brightness plus 0.05.
    EXPECT_LT (brightest (disabledImage), theme::textDisabled.getBrightness() + 0.05f);
}

TEST (ValueChip, CaptionGivesWayToTheValueInANarrowChip)
{
    UiTestBench bench;
    ValueChip captioned (bench.processor.apvts, "filterCutoff", "cutoff");
    ValueChip bare (bench.processor.apvts, "filterCutoff", {});

    // At its preferred width the caption shows.
    captioned.setSize (captioned.preferredWidth(), 22);
    bare.setSize (captioned.preferredWidth(), 22);
    EXPECT_GT (UiTestBench::differingPixels (UiTestBench::paint (captioned), UiTestBench::paint (bare)), 0);
    // The value text fits within preferredWidth plus 8 px.
    EXPECT_GE (bare.preferredWidth() + 8, theme::textWidth (theme::Value, bare.valueText()));

    // One pixel narrower it is dropped, and the value alone is drawn as on a chip without a caption.
    captioned.setSize (captioned.preferredWidth() - 3, 22);
    bare.setSize (captioned.getWidth(), 22);
    // Below its preferred width, the captioned chip draws exactly what a bare chip of the same
    // width draws.
    EXPECT_EQ (UiTestBench::differingPixels (UiTestBench::paint (captioned), UiTestBench::paint (bare)), 0);

    // Too narrow even for the value: the font shrinks rather than eliding at once.
    ValueChip wide, narrow;
    wide.setText ("20.00 kHz");
    narrow.setText ("20.00 kHz");
    wide.setSize (200, 22);
    narrow.setSize (44, 22);
    // Ink is searched against the raised body with a threshold of 60, inside each chip's text
    // area.
    const auto wideInk = UiTestBench::inkBounds (UiTestBench::paint (wide), theme::raised, { 3, 3, 190, 16 }, 60);
    const auto narrowInk = UiTestBench::inkBounds (UiTestBench::paint (narrow), theme::raised, { 3, 3, 38, 16 }, 60);
    // The narrow chip draws shorter glyphs, and its ink ends by x 40, inside the 44 px chip.
    EXPECT_LT (narrowInk.getHeight(), wideInk.getHeight());
    EXPECT_LE (narrowInk.getRight(), 40);
}

TEST (ValueChip, RepaintsOnlyWhenWhatItShowsChanges)
{
    ValueChip unbound;
    unbound.setText ("A");
    vorrels::test::RepaintProbe unboundProbe (unbound);
    // Setting the same text repaints nothing, while a new text repaints.
    EXPECT_EQ (unboundProbe.during ([&] { unbound.setText ("A"); }), 0);
    EXPECT_GT (unboundProbe.during ([&] { unbound.setText ("B"); }), 0);
    EXPECT_EQ (unbound.valueText(), "B");

    UiTestBench bench;
    ValueChip gain (bench.processor.apvts, "outputGain", {});
    ValueChip rate (bench.processor.apvts, "lfo1Rate", {});
    vorrels::test::RepaintProbe gainProbe (gain), rateProbe (rate);

    EXPECT_EQ (gainProbe.run (100), 0) << "idle";
    EXPECT_EQ (gainProbe.during ([&] { bench.setValue ("outputGain", -6.01f); }), 0) << "same text, -6.0 dB";
    // A write that changes the shown text repaints once.
    EXPECT_EQ (gainProbe.during ([&] { bench.setValue ("outputGain", -3.0f); }), 1);

    // Many changes before the message loop runs: one posted refresh.
    EXPECT_EQ (gainProbe.during ([&]
    {
        // Twenty writes before the loop runs coalesce into one posted refresh, and so into one
        // repaint.
        for (int i = 0; i < 20; ++i)
            bench.setValue ("outputGain", -20.0f + (float) i);
    }), 1);

    // The rate chip follows the sync switch.
    EXPECT_EQ (rateProbe.during ([&] { bench.setValue ("lfo1Sync", 1.0f); }), 1);
    EXPECT_EQ (rate.valueText(), "1/8"); // 1 Hz sits at mid travel
}

TEST (ValueChip, APressBesideAnOpenEditorStartsNoDrag)
{
    UiTestBench bench;
    ValueChip chip (bench.processor.apvts, "filterReso", {});
    ASSERT_TRUE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::returnKey)));
    GestureCounter counter (bench.parameter ("filterReso"));

    UiTestBench::drag (chip, { 1.0f, 1.0f }, { 1.0f, -60.0f }); // on the chip's rim, outside the field
    // The press at (1, 1) lands above and to the left of the editor's (4, 2) corner. It starts no
    // drag gesture, and the editor stays open.
    EXPECT_EQ (counter.begins, 0);
    EXPECT_NE (chip.getInlineEditor(), nullptr);
}

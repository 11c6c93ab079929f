/*
 * Tests SourceChip, the draggable modulation source, together with the envelope list and MIDI grid
 * that hold these chips. A chip that has been given the parameter state opens an assign menu, and
 * the choice it returns writes a modulation slot through the mod<n>Source, mod<n>Dest and
 * mod<n>Amount parameters. slot() reads those parameters back. MenuRecorder stands in for the
 * popup so tests can answer the menu later or never. Other tests drop a chip's drag description on
 * a ValueChip, check the lists' layouts, and confirm that every chip on the page draws its label
 * whole at several display scales.
 */
#include "ui/UiTestBench.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/SourceChip.h"
#include "ui/widgets/SourceLists.h"
#include "ui/widgets/ValueChip.h"
#include "ui/views/SingleCanvasView.h"

#include <gtest/gtest.h>

#include <vector>

using vorrels::test::UiTestBench;
using namespace vorrels::ui;

namespace
{
struct Slot
{
    int source, destination;
    float amount;
};

// Rounds the source and destination parameters to integer indices and returns the amount as
// stored.
Slot slot (UiTestBench& bench, int i)
{
    const juce::String n (i);
    return { juce::roundToInt (bench.value ("mod" + n + "Source")), juce::roundToInt (bench.value ("mod" + n + "Dest")),
             bench.value ("mod" + n + "Amount") };
}

/** Records the menus a chip would show, and keeps their result handlers to answer later. */
struct MenuRecorder
{
    // Replaces the chip's menuPresenter so that no popup appears. The lambda captures this, so the
    // recorder must not be moved or copied while the chip can still present a menu.
    explicit MenuRecorder (widgets::SourceChip& chip)
    {
        chip.menuPresenter = [this] (juce::PopupMenu menu, juce::PopupMenu::Options, std::function<void (int)> onResult)
        {
            menus.push_back (std::move (menu));
            handlers.push_back (std::move (onResult));
        };
    }

    std::vector<juce::PopupMenu> menus;
    std::vector<std::function<void (int)>> handlers;
};

// Gives a chip a DragAndDropContainer ancestor so that a mouse drag on it can start a drag.
struct Container : public juce::Component, public juce::DragAndDropContainer
{
};
} // namespace

TEST (SourceChip, AssignMenuHoldsTheFourteenDestinations)
{
    widgets::SourceChip chip ("dcw1Env", "DCW 1 ENV");
    const auto menu = chip.buildAssignMenu();

    const char* const texts[] = { "OSC 1 DCW", "OSC 2 DCW", "OSC 2 detune", "OSC 1 level", "OSC 2 level",
                                  "Filter cutoff", "Filter resonance", "Filter envelope", "Drive", "Sub level",
                                  "Noise level", "LFO 1 rate", "LFO 1 depth", "Output" };

    juce::PopupMenu::MenuItemIterator it (menu);
    // The first item is a section header made from the chip's label.
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);
    EXPECT_EQ (it.getItem().text, "Assign DCW 1 ENV");

    int row = 0;
    while (it.next())
    {
        const auto& item = it.getItem();
        ASSERT_LT (row, 14);
        // Rows take ids from 101 onward in the order of texts. Row 5, Filter cutoff, is therefore
        // 106, and row 13, Output, is 114.
        EXPECT_EQ (item.itemID, 101 + row);
        EXPECT_EQ (item.text, texts[row]);
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        ++row;
    }
    EXPECT_EQ (row, 14);
}

TEST (SourceChip, ClickOpensTheMenuAndItsChoiceFillsTheSlotAssignModulationPicks)
{
    UiTestBench bench; // defaults: slot 1 velocity to amp, the others off
    widgets::SourceChip chip ("dcw1Env", "DCW 1 ENV");
    chip.setParameterState (&bench.processor.apvts);
    MenuRecorder recorder (chip);

    UiTestBench::click (chip, { 60, 22 });
    ASSERT_EQ (recorder.menus.size(), 1u);

    // Answers the recorded menu with 106, Filter cutoff. Slot 1 holds velocity to amp, so slot 2
    // takes source 6 (the DCW 1 ENV chip), destination 1 and an amount of 0.35.
    recorder.handlers[0] (106); // "Filter cutoff"
    const auto second = slot (bench, 2);
    EXPECT_EQ (second.source, 6);
    EXPECT_EQ (second.destination, 1);
    EXPECT_NEAR (second.amount, 0.35f, 1.0e-4f);
    EXPECT_EQ (slot (bench, 1).destination, 3) << "slot 1 untouched";

    // The same destination chosen for another source replaces the source and keeps the amount.
    bench.setValue ("mod2Amount", -0.6f);
    // A second source aimed at cutoff reuses slot 2, which already targets destination 1, rather
    // than taking slot 3.
    widgets::SourceChip lfo ("lfo1", "LFO 1");
    lfo.setParameterState (&bench.processor.apvts);
    lfo.assignFromMenu (106);
    EXPECT_EQ (slot (bench, 2).source, 5);
    EXPECT_NEAR (slot (bench, 2).amount, -0.6f, 1.0e-4f);
    EXPECT_EQ (slot (bench, 3).source, 0);

    // Dismissed, or an id of no row: nothing changes.
    lfo.assignFromMenu (0);
    lfo.assignFromMenu (999);
    EXPECT_EQ (slot (bench, 3).source, 0);
}

TEST (SourceChip, OnlyAStillClickOrReturnOrSpaceOpensTheMenu)
{
    UiTestBench bench;
    Container container;
    container.setBounds (0, 0, 300, 100);
    widgets::SourceChip chip ("velocity", "VEL");
    chip.setParameterState (&bench.processor.apvts);
    container.addAndMakeVisible (chip);
    MenuRecorder recorder (chip);

    UiTestBench::nudge (container, { 60, 22 }, { 61, 22 }); // one pixel, below any drag threshold
    UiTestBench::drag (container, { 60, 22 }, { 200, 80 });
    // Neither the one-pixel nudge nor the long drag opens a menu.
    EXPECT_TRUE (recorder.menus.empty());

    EXPECT_TRUE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (UiTestBench::pressKey (chip, juce::KeyPress (juce::KeyPress::spaceKey)));
    // Only Return and Space are consumed. Any other key returns false and opens nothing.
    EXPECT_FALSE (UiTestBench::pressKey (chip, juce::KeyPress ('a')));
    EXPECT_EQ (recorder.menus.size(), 2u);

    // Without a drag container a small drag opens no menu either.
    widgets::SourceChip alone ("key", "KEY");
    alone.setParameterState (&bench.processor.apvts);
    MenuRecorder aloneRecorder (alone);
    UiTestBench::nudge (alone, { 60, 22 }, { 61, 22 });
    EXPECT_TRUE (aloneRecorder.menus.empty());
    UiTestBench::click (alone, { 60, 22 });
    EXPECT_EQ (aloneRecorder.menus.size(), 1u);
}

TEST (SourceChip, NoStateNoMenuAndAGoneChipIgnoresItsMenu)
{
    UiTestBench bench;
    widgets::SourceChip stateless ("lfo1", "LFO 1");
    MenuRecorder statelessRecorder (stateless);
    // Without setParameterState a click opens no menu.
    UiTestBench::click (stateless, { 60, 22 });
    EXPECT_TRUE (statelessRecorder.menus.empty());
    EXPECT_EQ (stateless.dragDescription(), juce::var ("lfo1")) << "still draggable";

    auto chip = std::make_unique<widgets::SourceChip> ("lfo1", "LFO 1");
    chip->setParameterState (&bench.processor.apvts);
    MenuRecorder recorder (*chip);
    UiTestBench::click (*chip, { 60, 22 });
    ASSERT_EQ (recorder.handlers.size(), 1u);
    // The chip is deleted before its menu answers, so the stored handler must write nothing and
    // slot 2 stays off.
    chip.reset();
    recorder.handlers[0] (101);
    EXPECT_EQ (slot (bench, 2).source, 0);
}

TEST (SourceChip, ADropOnAValueChipAssignsTheSource)
{
    struct Case
    {
        const char* sourceId;
        const char* parameterId;
        int source, destination;
    };

    // Each source id maps to a source index and each parameter id to a destination index. A fresh
    // bench per case keeps slot 2 the first free slot.
    const Case cases[] = {
        { "lfo1", "filterCutoff", 5, 1 },
        { "aftertouch", "drive", 4, 2 },
        { "dcw2Env", "osc2Detune", 7, 10 },
    };

    for (const auto& c : cases)
    {
        UiTestBench bench;
        widgets::SourceChip source (c.sourceId, "SOURCE");
        widgets::ValueChip target (bench.processor.apvts, c.parameterId, "X");
        EXPECT_EQ (source.dragDescription(), juce::var (c.sourceId)) << "the drag carries the source id";

        // Builds SourceDetails by hand from the drag description, so the drop runs without any
        // mouse drag.
        const juce::DragAndDropTarget::SourceDetails details (source.dragDescription(), &source, {});
        ASSERT_TRUE (target.isInterestedInDragSource (details));
        target.itemDropped (details);
        EXPECT_EQ (slot (bench, 2).source, c.source) << c.sourceId;
        EXPECT_EQ (slot (bench, 2).destination, c.destination) << c.parameterId;
    }
}

TEST (SourceChip, GripTakesTheSourceColourWhileHovered)
{
    widgets::SourceChip chip ("lfo1", "LFO 1");
    const auto colour = theme::sourceColour ("lfo1");
    // Grip dots at x = 132 and 137, y = 18 and 23 (each 3 x 3): the centre pixel of the first.
    const auto gripPixel = [&chip] { return UiTestBench::paint (chip).getPixelAt (133, 19); };
    // (13, 22) samples the chip's dot, which is drawn in the source colour.
    const auto dotPixel = [&chip] { return UiTestBench::paint (chip).getPixelAt (13, 22); };

    EXPECT_LE (UiTestBench::colourDistance (gripPixel(), theme::text), 40);
    EXPECT_LE (UiTestBench::colourDistance (dotPixel(), colour), 8);

    // Calls mouseEnter directly with a constructed event, so the hover state changes without a
    // real mouse.
    chip.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &chip, &chip, juce::Time(), {}, juce::Time(), 0, false));
    EXPECT_LE (UiTestBench::colourDistance (gripPixel(), colour), 40);
}

TEST (SourceLists, LayoutOfTheEnvelopeListAndTheMidiGrid)
{
    UiTestBench bench;

    widgets::EnvelopeSourceList envelopes (bench.processor.apvts);
    envelopes.setSize (280, 128);
    // In a 280 × 128 list each chip spans the inner 264 px and is 44 px tall, starting at y 28 and
    // 4 px apart.
    EXPECT_EQ (envelopes.dcw1Chip->getBounds(), juce::Rectangle<int> (8, 28, 264, 44));
    EXPECT_EQ (envelopes.dcw2Chip->getBounds(), juce::Rectangle<int> (8, 76, 264, 44));
    envelopes.setSize (280, 124);
    // Removing 4 px of height shortens only the second chip, to 124 − 8 − 76 = 40.
    EXPECT_EQ (envelopes.dcw2Chip->getBounds(), juce::Rectangle<int> (8, 76, 264, 40));
    EXPECT_EQ (envelopes.dcw1Chip->getSourceId(), "dcw1Env");
    EXPECT_EQ (envelopes.dcw2Chip->getLabel(), "DCW 2 ENV");

    widgets::MidiSourceGrid midi (bench.processor.apvts);
    midi.setSize (280, 128);
    // The MIDI grid places four chips in two rows and two columns of (264 − 4) / 2 = 130 px each.
    EXPECT_EQ (midi.chips[0]->getBounds(), juce::Rectangle<int> (8, 28, 130, 44));
    EXPECT_EQ (midi.chips[1]->getBounds(), juce::Rectangle<int> (142, 28, 130, 44));
    EXPECT_EQ (midi.chips[2]->getBounds(), juce::Rectangle<int> (8, 76, 130, 44));
    EXPECT_EQ (midi.chips[3]->getBounds(), juce::Rectangle<int> (142, 76, 130, 44));

    // Halves too narrow for "MOD W": the columns take their widths from their longest labels and share
    // what is left evenly.
    midi.setSize (220, 128);
    const int leftNeeds = midi.chips[2]->widthForWholeLabel(), rightNeeds = midi.chips[1]->widthForWholeLabel();
    // These preconditions make the case meaningful: the left column needs more than half of the
    // 200 px left after margins and gap, yet both needs together still fit in 204.
    ASSERT_GT (leftNeeds, (220 - 16 - 4) / 2);
    ASSERT_LE (leftNeeds + 4 + rightNeeds, 220 - 16);
    // spare is the part of the row neither column needs. The left column takes half of it and the
    // right column takes the rest, so an odd spare pixel goes right.
    const int spare = 220 - 16 - 4 - leftNeeds - rightNeeds;
    EXPECT_EQ (midi.chips[0]->getBounds(), juce::Rectangle<int> (8, 28, leftNeeds + spare / 2, 44));
    EXPECT_EQ (midi.chips[3]->getBounds(), juce::Rectangle<int> (8 + leftNeeds + spare / 2 + 4, 76, 204 - 4 - leftNeeds - spare / 2, 44));

    const char* const ids[] = { "velocity", "key", "modwheel", "aftertouch" };
    const char* const labels[] = { "VEL", "KEY", "MOD W", "A.T." };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (midi.chips[(size_t) i]->getSourceId(), ids[i]);
        EXPECT_EQ (midi.chips[(size_t) i]->getLabel(), labels[i]);
    }

    // Each chip was given the state: its menu choice assigns.
    midi.chips[3]->assignFromMenu (114);
    EXPECT_EQ (slot (bench, 2).source, 4);
    EXPECT_EQ (slot (bench, 2).destination, 19);
}

// Every source chip of the synth page shows its label whole at every display scale: painted at its
// place's size, it matches a chip without a label with the label drawn uncurtailed where labels go.
TEST (SourceLists, EveryChipOfThePageShowsItsLabelWholeAtEveryDisplayScale)
{
    UiTestBench bench;
    views::SingleCanvasView page { bench.processor };
    // At 1100 × 568 the view lays out its cards, so each chip gets the size it has on the page.
    page.setBounds (0, 0, 1100, 568);

    std::vector<widgets::SourceChip*> chips { &page.getLfoCard().getSourceChip(), page.getEnvelopeSources().dcw1Chip.get(),
                                              page.getEnvelopeSources().dcw2Chip.get() };
    for (auto& chip : page.getMidiSources().chips)
        chips.push_back (chip.get());

    for (auto* chip : chips)
    {
        // A chip with the same source id and an empty label, at the same size, serves as the
        // reference background.
        widgets::SourceChip unlabelled (chip->getSourceId(), {});
        unlabelled.setSize (chip->getWidth(), chip->getHeight());
        ASSERT_GE (chip->getWidth(), chip->widthForWholeLabel()) << chip->getLabel();

        for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
        {
            SCOPED_TRACE (chip->getLabel() + " at " + juce::String (scale));
            const int w = juce::roundToInt ((float) chip->getWidth() * scale);
            const int h = juce::roundToInt ((float) chip->getHeight() * scale);
            const auto painted = UiTestBench::paint (w, h, [&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::scale (scale));
                chip->paintEntireComponent (g, true);
            });
            const auto whole = UiTestBench::paint (w, h, [&] (juce::Graphics& g)
            {
                g.addTransform (juce::AffineTransform::scale (scale));
                unlabelled.paintEntireComponent (g, true);
                g.setColour (theme::textBright);
                g.setFont (theme::makeRoleFont (theme::SourceLabel));
                // The reference label is drawn upper-cased from x 26, across the full height, with
                // no ellipsis. Any truncation, offset, colour or font difference in the real chip
                // therefore shows up as differing pixels.
                g.drawText (chip->getLabel().toUpperCase(), 26, 0, 1000, chip->getHeight(),
                            juce::Justification::centredLeft, false);
            });
            EXPECT_EQ (UiTestBench::differingPixels (painted, whole), 0);
        }
    }
}

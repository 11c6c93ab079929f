/*
 * Builds the card for one oscillator from its processor's parameter state: eight toggle cells for
 * the wave choice, an envelope row with four chips, and three knobs with chips, all bound by id.
 * The ids are built once into ids and indexed by BoundId, so the suffix order must match the enum.
 * A cell click writes the wave parameter through selectWave; the parameter's listener posts
 * syncWaveCells to the message thread, which lights the matching cell without sending
 * notifications. resized stacks fixed-height rows from the top, and each row is clipped to the
 * height still left.
 */
#include "ui/widgets/OscCard.h"

#include "core/PluginProcessor.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/KnobWiring.h"

#include <array>
#include <atomic>

namespace vorrels::ui::widgets
{
namespace
{
// Radio groups unique to each card ever built, so cards of a reopened editor never share one.
int nextRadioGroupId()
{
    // One counter shared by every card and incremented atomically, so each call returns a value no
    // earlier call returned, starting at 1.
    static std::atomic<int> counter { 0 };
    return ++counter;
}

// Formats with two decimal places; used as the DCW knob's value formatter.
juce::String twoDecimals (double value) { return juce::String (value, 2); }

// The ids the card binds, in this order: oscillator n's own are "osc<n>" + a suffix, drift is shared by
// both cards. The card binds through the list OscCard::parameterIds hands to the layout check.
enum BoundId
{
    // driftId is both the index of the shared drift id and the count of own suffixes, so drift
    // must stay the last bound id before numBoundIds.
    waveId, dcwDepthId, dcwAttackId, dcwDecayId, dcwSustainId, dcwReleaseId, levelId, driftId, numBoundIds
};
// Holds one suffix for each enumerator before driftId, in enum order.
constexpr std::array<const char*, driftId> ownSuffixes { "Wave", "DcwDepth", "DcwAttack", "DcwDecay",
                                                         "DcwSustain", "DcwRelease", "Level" };
constexpr const char* sharedDriftId = "oscDrift";
} // namespace

juce::StringArray OscCard::parameterIds (int oscNumber)
{
    // For oscNumber 2 this gives "osc2Wave", "osc2DcwDepth" and so on through "osc2Level",
    // followed by "oscDrift".
    const auto prefix = "osc" + juce::String (oscNumber);
    juce::StringArray ids;
    for (auto* suffix : ownSuffixes)
        ids.add (prefix + suffix);
    ids.add (sharedDriftId);
    // Debug check that the list holds exactly one id per BoundId.
    jassert (ids.size() == numBoundIds);
    return ids;
}

void OscCard::WaveListener::parameterChanged (const juce::String&, float)
{
    // May run on the audio thread (a learned controller): only post.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OscCard> (card)]
                                     {
                                         // The SafePointer turns null if the card is deleted
                                         // before the posted call runs, and the call then does
                                         // nothing.
                                         if (safe != nullptr)
                                             safe->syncWaveCells();
                                     });
}

OscCard::OscCard (VorrelsAudioProcessor& processor, int number)
    : state (&processor.apvts), oscNumber (number), ids (parameterIds (number))
{
    // Each card gets its own group, so toggling a cell untoggles only cells of the same card.
    radioGroupId = nextRadioGroupId();

    for (int i = 0; i < 8; ++i)
    {
        auto cell = std::make_unique<WaveCell> (i);
        // The group is set without notification; a click toggles the cell, the group clears its
        // siblings, and onClick then writes the parameter.
        cell->setRadioGroupId (radioGroupId, juce::dontSendNotification);
        cell->setClickingTogglesState (true);
        // The cell is owned by the card, so the captured this is valid whenever the callback can
        // run.
        cell->onClick = [this, i] { selectWave (i); };
        addAndMakeVisible (*cell);
        waveCells[(size_t) i] = std::move (cell);
    }

    dcwEnvelope = std::make_unique<AdsrRow> (*state, ids[dcwAttackId], ids[dcwDecayId], ids[dcwSustainId], ids[dcwReleaseId]);
    addAndMakeVisible (*dcwEnvelope);

    attackChip = std::make_unique<ValueChip> (*state, ids[dcwAttackId], "A");
    decayChip = std::make_unique<ValueChip> (*state, ids[dcwDecayId], "D");
    sustainChip = std::make_unique<ValueChip> (*state, ids[dcwSustainId], "S");
    releaseChip = std::make_unique<ValueChip> (*state, ids[dcwReleaseId], "R");
    for (auto* chip : { attackChip.get(), decayChip.get(), sustainChip.get(), releaseChip.get() })
        addAndMakeVisible (*chip);

    // A knob whose value its chip shows: attached, then wired to the matrix (as the destination the chips
    // aim at for the same id) and MIDI learn.
    const auto makeKnob = [this, &processor] (int sizeType, bool bipolar, const char* caption, const juce::String& id,
                                              std::unique_ptr<KnobWidget>& knob,
                                              std::unique_ptr<KnobAttachment>& attachment)
    {
        knob = std::make_unique<KnobWidget> (sizeType, bipolar, false);
        knob->hideValueText();
        knob->setCaption (caption);
        addAndMakeVisible (*knob);
        attachment = std::make_unique<KnobAttachment> (*state, id, *knob);
        matrix::wireKnob (*knob, processor, id, modDestinationIndexOf (id));
    };

    makeKnob (0, false, "DCW", ids[dcwDepthId], dcwKnob, dcwAttachment);
    dcwKnob->setValueFormatter (twoDecimals);
    makeKnob (2, false, "LEVEL", ids[levelId], levelKnob, levelAttachment);
    makeKnob (0, false, "DRIFT", ids[driftId], driftKnob, driftAttachment); // drift runs 0..1: its arc starts at the minimum

    dcwChip = std::make_unique<ValueChip> (*state, ids[dcwDepthId], "DCW");
    levelChip = std::make_unique<ValueChip> (*state, ids[levelId], "LVL");
    driftChip = std::make_unique<ValueChip> (*state, ids[driftId], "DRIFT");
    for (auto* chip : { dcwChip.get(), levelChip.get(), driftChip.get() })
        addAndMakeVisible (*chip);

    waveListener = std::make_unique<WaveListener> (*this);
    // Registered after every child exists; the direct syncWaveCells call lights the cell for the
    // present value, since the listener only fires on later changes.
    state->addParameterListener (ids[waveId], waveListener.get());

    syncWaveCells();
}

OscCard::~OscCard()
{
    // The listener goes first, so no new refresh is posted during teardown; the attachments are
    // then released explicitly, before any member is destroyed.
    state->removeParameterListener (ids[waveId], waveListener.get());
    dcwAttachment.reset();
    levelAttachment.reset();
    driftAttachment.reset();
}

void OscCard::syncWaveCells()
{
    int index = 0;
    // If the parameter is missing or is not a choice, index stays 0 and the first cell lights.
    if (auto* wave = dynamic_cast<juce::AudioParameterChoice*> (state->getParameter (ids[waveId])))
        index = wave->getIndex();

    // An index of 8 or more matches no cell, so all eight stay off.
    for (int i = 0; i < 8; ++i)
        waveCells[(size_t) i]->setToggleState (index == i, juce::dontSendNotification);
}

void OscCard::selectWave (int index)
{
    auto* wave = dynamic_cast<juce::AudioParameterChoice*> (state->getParameter (ids[waveId]));
    // Returning on an unchanged index avoids writing a change gesture when the lit cell is clicked
    // again.
    if (wave == nullptr || wave->getIndex() == index)
        return;

    const auto& range = wave->getNormalisableRange();
    wave->beginChangeGesture();
    // The index is snapped to a legal value, converted to 0..1 and clamped; with a range of 0 to
    // 8, index 2 maps to 2 / 8 = 0.25.
    wave->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (range.snapToLegalValue ((float) index))));
    wave->endChangeGesture();
}

void OscCard::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    theme::paintCardBackground (g, getLocalBounds());
    g.setColour (theme::text);
    g.setFont (theme::makeRoleFont (theme::Heading));
    // The heading box is at most 16 pixels high, less on a short card, and spans the card's inner
    // width.
    g.drawText (theme::roleText (theme::Heading, "OSC " + juce::String (oscNumber)),
                juce::Rectangle<int> (8, 8, juce::jmax (w - 16, 0), juce::jmin (juce::jmax (h - 16, 0), 16)),
                juce::Justification::centredLeft, true);
}

void OscCard::resized()
{
    const int W = juce::jmax (getWidth() - 16, 0);
    int y = 8;
    int remaining = juce::jmax (getHeight() - 16, 0);

    // Each row and gap takes only what height is left.
    const auto take = [&y, &remaining] (int wanted)
    {
        // Each request is clamped to the height left, so later rows on a short card get zero
        // height rather than overlapping; with 40 pixels left, take(28) gives 28 and the next
        // take(28) gives 12.
        const int got = juce::jlimit (0, remaining, wanted);
        const int top = y;
        y += got;
        remaining -= got;
        return juce::Range<int> (top, top + got);
    };

    take (16); // title, painted
    take (4);

    const auto waveRow = take (28);
    // Eight cells share W less seven 4-pixel gaps; W 303 gives (303 − 28) / 8 = 34 pixels per
    // cell.
    const int cellWidth = (W - 28) / 8;
    for (int i = 0; i < 8; ++i)
    {
        const int x = 8 + i * (cellWidth + 4);
        // The last cell takes what the first seven and their gaps leave, absorbing the rounding: W
        // 303 gives 303 − 7 × 38 = 37.
        const int width = i < 7 ? cellWidth : juce::jmax (W - 7 * (cellWidth + 4), 0);
        waveCells[(size_t) i]->setBounds (x, waveRow.getStart(), juce::jmax (width, 0), waveRow.getLength());
    }

    take (4);
    const auto envelopeRow = take (28);
    dcwEnvelope->setBounds (8, envelopeRow.getStart(), W, envelopeRow.getLength());

    take (4);
    const auto chipRow = take (20);
    // Four chips with three 4-pixel gaps; as with the wave cells, the last one takes the
    // remainder.
    const int chipWidth = (W - 12) / 4;
    ValueChip* const chips[] = { attackChip.get(), decayChip.get(), sustainChip.get(), releaseChip.get() };
    for (int i = 0; i < 4; ++i)
    {
        const int width = i < 3 ? chipWidth : W - 3 * (chipWidth + 4);
        chips[i]->setBounds (8 + i * (chipWidth + 4), chipRow.getStart(), juce::jmax (width, 0), chipRow.getLength());
    }

    take (4);
    const auto knobRow = take (76);
    // Three columns with two 8-pixel gaps; the last column takes the remainder.
    const int columnWidth = (W - 16) / 3;
    KnobWidget* const knobs[] = { dcwKnob.get(), levelKnob.get(), driftKnob.get() };
    ValueChip* const knobChips[] = { dcwChip.get(), levelChip.get(), driftChip.get() };

    for (int i = 0; i < 3; ++i)
    {
        const int x = 8 + i * (columnWidth + 8);
        const int width = juce::jmax (i < 2 ? columnWidth : W - 2 * (columnWidth + 8), 0);
        const int rowHeight = knobRow.getLength();
        const int chipHeight = juce::jmin (20, rowHeight);
        const int gap = juce::jmin (4, rowHeight - chipHeight);
        // The chip sits at the bottom of the row with the largest square knob that fits above it:
        // a 76-pixel row gives a 20-pixel chip, a 4-pixel gap and a knob of at most 52 pixels,
        // limited by the column width.
        const int side = juce::jmax (juce::jmin (rowHeight - chipHeight - gap, width), 0);
        const int space = rowHeight - chipHeight - gap;

        knobChips[i]->setBounds (x, knobRow.getEnd() - chipHeight, width, chipHeight);
        // The knob is centred horizontally in its column and vertically in the space above the
        // chip's gap.
        knobs[i]->setBounds (x + (width - side) / 2, knobRow.getStart() + (space - side) / 2, side, side);
    }
}
} // namespace vorrels::ui::widgets

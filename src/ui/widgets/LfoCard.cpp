/*
 * Builds the LFO card from a source chip, a running preview strip and five controls bound by id to
 * the LFO parameters, and lays them out as stacked rows inside an 8-pixel margin. paint draws the
 * card background and a 16-pixel title band, and resized reserves the same band before placing the
 * rows below it.
 */
#include "ui/widgets/LfoCard.h"

#include "ui/widgets/CardParts.h"
#include "ui/widgets/LfoParameterIds.h"

#include <array>

namespace vorrels::ui::widgets
{
using namespace lfoParameters;

juce::StringArray LfoCard::parameterIds()
{
    // Copies the five ids from boundIds, the same list the preview strip reports.
    return { boundIds.data(), (int) boundIds.size() };
}

LfoCard::LfoCard (juce::AudioProcessorValueTreeState& s) : state (s)
{
    sourceChip = std::make_unique<SourceChip> ("lfo1", "LFO 1");
    sourceChip->setParameterState (&state);
    addAndMakeVisible (*sourceChip);
    preview = std::make_unique<LfoPreviewStrip> (state);
    addAndMakeVisible (*preview);

    // Each control is bound through the BoundId enum, so ids come from one table.
    rateChip = std::make_unique<ValueChip> (state, boundIds[lfo1RateId], "RATE");
    depthChip = std::make_unique<ValueChip> (state, boundIds[lfo1DepthId], "DEPTH");
    shapeDropdown = std::make_unique<ChoiceDropdown> (state, boundIds[lfo1ShapeId], "LFO shape");
    syncChip = std::make_unique<ValueChip> (state, boundIds[lfo1SyncId], "SYNC");
    bpmChip = std::make_unique<ValueChip> (state, boundIds[lfoSyncBpmId], "BPM");
    // The casts give the initializer list one element type.
    for (juce::Component* c : { (juce::Component*) rateChip.get(), (juce::Component*) depthChip.get(),
                                (juce::Component*) shapeDropdown.get(), (juce::Component*) syncChip.get(),
                                (juce::Component*) bpmChip.get() })
        addAndMakeVisible (c);
}

LfoCard::~LfoCard()
{
    // Children are released in reverse order of creation, inside the body, so each is gone before
    // the Component base destructor runs.
    bpmChip.reset();
    syncChip.reset();
    shapeDropdown.reset();
    depthChip.reset();
    rateChip.reset();
    preview.reset();
    sourceChip.reset();
}

void LfoCard::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;
    // Interior size after the 8-pixel margins, floored at 0 so a tiny card gets no negative sizes.
    const int W = std::max (getWidth() - 16, 0), H = std::max (getHeight() - 16, 0);
    paintCardBackground (g, getLocalBounds());
    drawRoleText (g, Heading, "LFO 1", text, { 8, 8, W, std::min (H, 16) }, juce::Justification::centredLeft);
}

void LfoCard::resized()
{
    const int W = std::max (getWidth() - 16, 0), H = std::max (getHeight() - 16, 0);

    // Rows from the top, each across the full width; a row or gap gets at most what is left.
    RowCursor column { 8, 8 + H };
    const auto nextRow = [&column] (int height) { return column.takeLeft (height); };

    // Reserves the title band that paint draws, keeping rows below it. The rows total 188 pixels,
    // so a card 204 high fits exactly.
    nextRow (16); // title band
    column.gapLeft (4);
    const auto source = nextRow (44);
    sourceChip->setBounds (8, source.getStart(), W, source.getLength());
    column.gapLeft (4);
    const auto strip = nextRow (72);
    preview->setBounds (8, strip.getStart(), W, strip.getLength());
    column.gapLeft (4);

    const auto rateRow = nextRow (20);
    RowCursor row { 8, 8 + W };
    // Rate gets half the width less the gap: W = 264 gives 130, and depth takes the remaining 130.
    const auto rate = row.takeLeft (std::min (W, (W - 4) / 2));
    row.gapLeft (4);
    const auto depth = row.takeLeft (row.remaining());
    rateChip->setBounds (rate.getStart(), rateRow.getStart(), rate.getLength(), rateRow.getLength());
    depthChip->setBounds (depth.getStart(), rateRow.getStart(), depth.getLength(), rateRow.getLength());
    column.gapLeft (4);

    const auto shapeRow = nextRow (20);
    row = { 8, 8 + W };
    // Three equal parts after two 4-pixel gaps: W = 264 gives 85 each for shape and sync.
    const int third = std::max ((W - 8) / 3, 0);
    const auto shape = row.takeLeft (third);
    row.gapLeft (4);
    const auto sync = row.takeLeft (third);
    row.gapLeft (4);
    // BPM takes what is left, which absorbs the rounding: 264 - 85 - 4 - 85 - 4 = 86.
    const auto bpm = row.takeLeft (row.remaining());
    shapeDropdown->setBounds (shape.getStart(), shapeRow.getStart(), shape.getLength(), shapeRow.getLength());
    syncChip->setBounds (sync.getStart(), shapeRow.getStart(), sync.getLength(), shapeRow.getLength());
    bpmChip->setBounds (bpm.getStart(), shapeRow.getStart(), bpm.getLength(), shapeRow.getLength());
}
} // namespace vorrels::ui::widgets

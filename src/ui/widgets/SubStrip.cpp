/*
 * Builds the sub oscillator card: a title column drawn in paint, then a level knob and a value
 * chip both bound to the one parameter in boundIds, placed from the right in resized.
 */
#include "ui/widgets/SubStrip.h"

#include "ui/widgets/CardParts.h"

#include <array>

namespace vorrels::ui::widgets
{
namespace
{
    // Every parameter looked up here by name (SubStrip::parameterIds hands them to the layout check).
    enum BoundId { subLevelId, numBoundIds };
    // Each enum value indexes its id, and numBoundIds sizes the array, so the two stay in step.
    constexpr std::array<const char*, numBoundIds> boundIds { "subLevel" };
} // namespace

juce::StringArray SubStrip::parameterIds()
{
    return { boundIds.data(), (int) boundIds.size() };
}

SubStrip::SubStrip (juce::AudioProcessorValueTreeState& s) : state (s)
{
    levelKnob = std::make_unique<KnobWidget> (0, false, false);
    levelKnob->hideValueText();
    levelKnob->setCaption ("LEVEL");
    addAndMakeVisible (*levelKnob);
    levelAttachment = attachKnobIfPresent (state, boundIds[subLevelId], *levelKnob);
    levelChip = std::make_unique<ValueChip> (state, boundIds[subLevelId], "LVL");
    addAndMakeVisible (*levelChip);
}

SubStrip::~SubStrip()
{
    // The attachment goes first, while the knob it was made for still exists.
    levelAttachment.reset();
    levelChip.reset();
    levelKnob.reset();
}

void SubStrip::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;
    const int w = getWidth(), h = getHeight();
    const int titleWidth = std::min (std::max (w - 16, 0), 70);

    paintCardBackground (g, getLocalBounds());
    drawRoleText (g, Heading, "SUB", text, { 8, 0, titleWidth, h / 2 }, juce::Justification::centredLeft);
    drawRoleText (g, Caption, juce::String::fromUTF8 ("\xe2\x88\x92" "1 OCT"), text, { 8, h / 2, titleWidth, h - h / 2 },
                  juce::Justification::centredLeft);
}

void SubStrip::resized()
{
    const int W = std::max (getWidth() - 16, 0), H = std::max (getHeight() - 16, 0);

    RowCursor row { 8, 8 + W };
    row.takeLeft (70); // the title column
    row.gapLeft (8);
    // The chip gets at least 76 px, taken from the right end of the row.
    const auto chip = row.takeRight (std::max (levelChip->preferredWidth(), 76));
    levelChip->setBounds (chip.getStart(), (H - 20) / 2 + 8, chip.getLength(), 20);
    // The knob sits 8 px left of the chip. Its centre, H/2 - 12 + 20, equals the chip's, (H -
    // 20)/2 + 8 + 10. Example: height 56 gives H = 40, the chip at y 18 and the knob at y 8, both
    // centred on 28.
    levelKnob->setBounds (chip.getStart() - 8 - 40, H / 2 - 12, 40, 40);
}
} // namespace vorrels::ui::widgets

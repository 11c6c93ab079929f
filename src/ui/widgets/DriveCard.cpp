/*
 * Builds the drive stage's card from four children bound to the drive, driveMode and driveEnabled
 * parameters. It paints its own background, an accent strip and the title. resized lays everything
 * on one 20 px row: a title column, then the mode dropdown taken from the left, then the AMOUNT
 * and ON chips taken from the right. The curve thumbnail fills what is left between them.
 */
#include "ui/widgets/DriveCard.h"

#include "ui/widgets/CardParts.h"

#include <array>

namespace vorrels::ui::widgets
{
namespace
{
    // Every parameter looked up here by name (DriveCard::parameterIds hands them to the layout check).
    enum BoundId { driveModeId, driveEnabledId, driveId, numBoundIds };
    // The enum indexes the array, so boundIds[driveId] is "drive".
    constexpr std::array<const char*, numBoundIds> boundIds { "driveMode", "driveEnabled", "drive" };
} // namespace

juce::StringArray DriveCard::parameterIds()
{
    return { boundIds.data(), (int) boundIds.size() };
}

DriveCard::DriveCard (juce::AudioProcessorValueTreeState& s) : state (s)
{
    modeDropdown = std::make_unique<ChoiceDropdown> (state, boundIds[driveModeId], "Drive mode");
    addAndMakeVisible (*modeDropdown);
    thumbnail = std::make_unique<DriveThumbnail> (state);
    addAndMakeVisible (*thumbnail);
    onChip = std::make_unique<ValueChip> (state, boundIds[driveEnabledId], "ON");
    addAndMakeVisible (*onChip);
    amountChip = std::make_unique<ValueChip> (state, boundIds[driveId], "AMOUNT");
    addAndMakeVisible (*amountChip);
}

DriveCard::~DriveCard()
{
    amountChip.reset();
    onChip.reset();
    thumbnail.reset();
    // Children are destroyed in the reverse order of their creation.
    modeDropdown.reset();
}

void DriveCard::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;
    const int w = getWidth(), h = getHeight();
    // W and H are the inner size after an 8 px margin on each side.
    const int W = std::max (w - 16, 0), H = std::max (h - 16, 0);

    paintCardBackground (g, getLocalBounds());
    g.setColour (driveAccent);
    // A 2 px accent strip near the left edge, inset 10 px top and bottom.
    g.fillRoundedRectangle (3.0f, 10.0f, 2.0f, (float) std::max (h - 20, 0), 1.0f);
    // The title gets at most 56 px, matching the column that resized reserves for it.
    drawRoleText (g, Heading, "DRIVE", textBright, { 16, 8, std::max (std::min (W, 64) - 8, 0), H },
                  juce::Justification::centredLeft);
}

void DriveCard::resized()
{
    const int W = std::max (getWidth() - 16, 0), H = std::max (getHeight() - 16, 0);
    // rowY centres the 20 px row: a 52 px card gives H 36 and rowY 16.
    const int rowY = (H - 20) / 2 + 8;
    // The dropdown is never narrower than 112 px.
    const int dropdownWidth = std::max (modeDropdown->preferredWidth(), 112);

    RowCursor row { 8, 8 + W };
    row.takeLeft (56); // the title column
    row.gapLeft (8);
    modeDropdown->setBounds (centredOn (row.takeLeft (dropdownWidth), dropdownWidth, rowY, 20));
    row.gapLeft (16);

    // Chips are taken from the right: AMOUNT at least 104 px, then an 8 px gap, then ON at least
    // 52 px. RowCursor shrinks each to what is left.
    const auto amount = row.takeRight (std::max (amountChip->preferredWidth(), 104));
    amountChip->setBounds (amount.getStart(), rowY, amount.getLength(), 20);
    row.gapRight (8);
    const auto on = row.takeRight (std::max (onChip->preferredWidth(), 52));
    onChip->setBounds (on.getStart(), rowY, on.getLength(), 20);

    const int thumbHeight = std::min (H, 36);
    // The thumbnail runs from after the 16 px gap to 8 px before the ON chip, with zero width when
    // nothing is left. It is at most 36 px tall and centred vertically.
    thumbnail->setBounds (row.left, (H - thumbHeight) / 2 + 8, std::max (on.getStart() - 8 - row.left, 0), thumbHeight);
}
} // namespace vorrels::ui::widgets

/*
 * Builds and lays out the voice and filter panel. The scope fills the top, up to 256 px, and below
 * it a framed card holds a title row with the model dropdown, the response strip, a row of four
 * filter chips and a row of four envelope chips. Every child is created in the constructor, bound
 * to the state by an id from boundIds, and owned through a unique_ptr. paint draws only the card
 * frame and its two texts, while resized places the children using the same top, margin and
 * title-width arithmetic, so both must change together.
 */
#include "ui/widgets/VoiceFilterPanel.h"

#include "core/PluginProcessor.h"
#include "ui/widgets/CardParts.h"

#include <array>

namespace vorrels::ui::widgets
{
namespace
{
    // Every parameter looked up here by name (VoiceFilterPanel::parameterIds hands them to the layout check).
    enum BoundId { filterModelId, filterEnabledId, filterCutoffId, filterResoId, filterEnvAmountId, filterAttackId,
                   filterDecayId, filterSustainId, filterReleaseId, numBoundIds };
    // Indexed by BoundId, so the enum and this list must keep the same order. A list longer than
    // numBoundIds does not compile.
    constexpr std::array<const char*, numBoundIds> boundIds { "filterModel", "filterEnabled", "filterCutoff",
                                                              "filterReso", "filterEnvAmount", "filterAttack",
                                                              "filterDecay", "filterSustain", "filterRelease" };
} // namespace

juce::StringArray VoiceFilterPanel::parameterIds()
{
    // Copies every entry in BoundId order.
    return { boundIds.data(), (int) boundIds.size() };
}

namespace
{
// Pixel sizes shared by paint and resized.
constexpr int scopeHeight = 256, titleWidth = 60, modeTextWidth = 70, rowHeight = 20;
} // namespace

VoiceFilterPanel::VoiceFilterPanel (juce::AudioProcessorValueTreeState& s, VorrelsAudioProcessor& processor) : state (s)
{
    // The processor goes only to the scope; the panel itself keeps just the state.
    scope = std::make_unique<VoiceScope> (processor);
    responseStrip = std::make_unique<FilterResponseStrip> (state);
    addAndMakeVisible (*scope);
    addAndMakeVisible (*responseStrip);

    modelDropdown = std::make_unique<ChoiceDropdown> (state, boundIds[filterModelId], "Filter model");
    addAndMakeVisible (*modelDropdown);

    onChip = std::make_unique<ValueChip> (state, boundIds[filterEnabledId], "ON");
    cutoffChip = std::make_unique<ValueChip> (state, boundIds[filterCutoffId], "CUTOFF");
    resoChip = std::make_unique<ValueChip> (state, boundIds[filterResoId], "RESO");
    envChip = std::make_unique<ValueChip> (state, boundIds[filterEnvAmountId], "ENV");
    attackChip = std::make_unique<ValueChip> (state, boundIds[filterAttackId], "A");
    decayChip = std::make_unique<ValueChip> (state, boundIds[filterDecayId], "D");
    sustainChip = std::make_unique<ValueChip> (state, boundIds[filterSustainId], "S");
    releaseChip = std::make_unique<ValueChip> (state, boundIds[filterReleaseId], "R");
    // getChips returns all eight chips, so this makes every chip visible. The scope, strip and
    // dropdown were added above.
    for (auto* chip : getChips())
        addAndMakeVisible (chip);
}

VoiceFilterPanel::~VoiceFilterPanel()
{
    // This is the same order the members would be destroyed in anyway, the reverse of their
    // declaration, with the chips first and the scope last.
    releaseChip.reset();
    sustainChip.reset();
    decayChip.reset();
    attackChip.reset();
    envChip.reset();
    resoChip.reset();
    cutoffChip.reset();
    onChip.reset();
    modelDropdown.reset();
    responseStrip.reset();
    scope.reset();
}

std::array<ValueChip*, 8> VoiceFilterPanel::getChips() const noexcept
{
    // The order matches the two chip rows in resized: the four filter chips, then A, D, S and R.
    return { onChip.get(), cutoffChip.get(), resoChip.get(), envChip.get(),
             attackChip.get(), decayChip.get(), sustainChip.get(), releaseChip.get() };
}

void VoiceFilterPanel::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;
    const int w = getWidth(), h = getHeight();
    // W is the inner width inside 8 px margins on each side, and it is never negative.
    const int W = std::max (w - 16, 0);
    const int S = std::min (h, scopeHeight);
    // The card starts after the scope plus a gap of up to 8 px. For h 300 this gives S 256, top
    // 264 and R 36.
    const int top = S + std::min (h - S, 8);
    const int R = h - top;

    paintRoundedFrame (g, { 0, top, w, R }, surface, border, 4.0f);

    const int titleW = std::min (W, titleWidth);
    // The title line is the card height less 16 px of padding, capped at one row, so R 36 gives
    // 20.
    const int lineH = std::min (std::max (R - 16, 0), rowHeight);
    drawRoleText (g, Heading, "FILTER", text, { 8, top + 8, titleW, lineH }, juce::Justification::centredLeft);
    // The slope is the same for every model: the text does not follow the model.
    drawRoleText (g, Caption, "24 dB LP", text, { titleW + 8, top + 8, W - titleW, lineH },
                  juce::Justification::centredRight);
}

void VoiceFilterPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int W = std::max (w - 16, 0);
    const int S = std::min (h, scopeHeight);
    scope->setBounds (0, 0, w, S);

    const int b = h - S;
    // y0 is the card top plus 8 px and must match paint's top + 8. d is the inner height with 8 px
    // off each end: h 400 gives b 144, y0 272 and d 128.
    const int y0 = S + std::min (b, 8) + 8;
    const int d = std::max (b - std::min (b, 8) - 16, 0);

    // Rows of the card, top down to the strip and bottom up to the chips.
    RowCursor rows { y0, y0 + d };
    rows.takeLeft (rowHeight); // header row
    rows.gapLeft (4);
    const auto envelopeRow = rows.takeRight (rowHeight);
    rows.gapRight (4);
    const auto chipRow = rows.takeRight (rowHeight);
    rows.gapRight (8);
    // The strip takes what the rows and gaps leave. With d 128 the top uses 20 + 4 and the bottom
    // uses 20 + 4 + 20 + 8, which leaves 52.
    const auto stripRows = rows.takeLeft (rows.remaining());

    const int titleW = std::min (W, titleWidth);
    // The width is at least 128 px or the preferred width. It is capped by what the title and the
    // 70 px mode text leave, and it is never negative. W 564 with a preferred width of 100 gives
    // 128.
    const int dropdownWidth = std::max (std::min (std::max (modelDropdown->preferredWidth(), 128), W - titleW - modeTextWidth), 0);
    // When the card is shorter than a row, the dropdown moves up by half the shortfall to stay
    // centred. d 10 gives y0 - 5.
    const int dropdownY = d < rowHeight ? y0 - (rowHeight - d) / 2 : y0;
    modelDropdown->setBounds (8 + titleW, dropdownY, dropdownWidth, rowHeight);

    responseStrip->setBounds (8, stripRows.getStart(), W, stripRows.getLength());

    const int onW = std::max (onChip->preferredWidth(), 52);
    const int resoW = std::max (resoChip->preferredWidth(), 84);
    const int envW = std::max (envChip->preferredWidth(), 96);
    int cutoffW = std::max (cutoffChip->preferredWidth(), 136);
    // If the four chips and three 4 px gaps overflow W, only the cutoff chip shrinks, and not
    // below 104. W 400 needs 380 and fits; W 360 gives a cutoff width of 116.
    if (onW + cutoffW + resoW + envW + 12 > W)
        cutoffW = std::max (W - onW - resoW - envW - 12, 104);

    RowCursor row { 8, 8 + W };
    const std::pair<ValueChip*, int> chipWidths[] = { { onChip.get(), onW }, { cutoffChip.get(), cutoffW },
                                                      { resoChip.get(), resoW }, { envChip.get(), envW } };
    for (const auto& [chip, width] : chipWidths)
    {
        const auto span = row.takeLeft (width);
        chip->setBounds (span.getStart(), chipRow.getStart(), span.getLength(), chipRow.getLength());
        row.gapLeft (4);
    }

    row = { 8, 8 + W };
    // The first three chips get equal quarters of W less the gaps, and the last takes the
    // remainder. W 563 gives 137, 137, 137 and 140.
    const int quarter = std::max ((W - 12) / 4, 0);
    ValueChip* envelopeChips[] = { attackChip.get(), decayChip.get(), sustainChip.get(), releaseChip.get() };
    for (int i = 0; i < 4; ++i)
    {
        const auto span = row.takeLeft (i < 3 ? quarter : row.remaining());
        envelopeChips[i]->setBounds (span.getStart(), envelopeRow.getStart(), span.getLength(), envelopeRow.getLength());
        row.gapLeft (4);
    }
}
} // namespace vorrels::ui::widgets

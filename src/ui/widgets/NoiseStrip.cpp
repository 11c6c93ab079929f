/*
 * Builds the noise card from three parameters of a shared value-tree state: a colour dropdown and
 * a level knob with its chip, which are bound through helpers, and a routing bar that reads and
 * writes the routing parameter itself. The bar never stores a value taken from the mouse. A press
 * or drag writes the parameter, the listener hears the change, and refreshRoutingBar copies the
 * clamped raw value into the bar and repaints it. resized uses one row when the bar there would be
 * at least minimumWidth wide, and otherwise two rows around the knob. The listener is registered
 * last in the constructor and removed first in the destructor.
 */
#include "ui/widgets/NoiseStrip.h"

#include "ui/widgets/CardParts.h"
#include "ui/widgets/ParameterValues.h"

#include <array>

namespace vorrels::ui::widgets
{
namespace
{
    // Every parameter looked up here by name (NoiseStrip::parameterIds hands them to the layout check).
    enum BoundId { noiseColourId, noiseLevelId, noiseRoutingId, numBoundIds };
    // The strings must follow BoundId's order, because code indexes boundIds with those
    // enumerators; numBoundIds sizes the array, so a new id needs both an enumerator and a string.
    constexpr std::array<const char*, numBoundIds> boundIds { "noiseColour", "noiseLevel", "noiseRouting" };
} // namespace

juce::StringArray NoiseStrip::parameterIds()
{
    // Copies the three C strings into a new StringArray, in BoundId order.
    return { boundIds.data(), (int) boundIds.size() };
}

namespace
{
// Fixed pixel sizes: rowHeight is used for the dropdown and chip, knobSize for the square level
// knob, and barHeight for the routing bar.
constexpr int rowHeight = 20, knobSize = 40, barHeight = 16;

} // namespace

//==============================================================================
NoiseStrip::RoutingBar::RoutingBar (NoiseStrip& o) : owner (o) {}

// Two 8-pixel margins, the two labels' widths and an 8-pixel gap between them; resized compares
// the one-row bar width with this to choose its layout.
int NoiseStrip::RoutingBar::minimumWidth()
{
    using namespace vorrels::ui::theme;
    return 8 + textWidth (Caption, "PRE") + 8 + textWidth (Caption, "POST") + 8;
}

void NoiseStrip::RoutingBar::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;
    const int w = getWidth(), h = getHeight();

    theme::paintWellBackground (g, getLocalBounds(), 2.0f);
    // The fill sits inside a 2-pixel inset and spans value times the inner width: on a 100-pixel
    // bar with value 0.25 it is 96 × 0.25 = 24 wide, from x 2 to x 26; std::max keeps sizes
    // non-negative on a bar smaller than the inset.
    const juce::Rectangle<float> fill { 2.0f, 2.0f, (float) std::max (w - 4, 0) * value, (float) std::max (h - 4, 0) };
    g.setColour (accent);
    g.fillRoundedRectangle (fill, 1.0f);

    // The labels in the usual colour beside the fill and in the background's colour over it, so
    // that a label the fill runs under stays readable.
    const juce::Rectangle<int> labels { 4, 0, std::max (w - 8, 0), h };
    // Draws both labels in the given colour over the inner area, 4 pixels in from each side; the
    // clip set before each call decides which parts appear.
    const auto drawLabels = [&g, labels] (juce::Colour colour)
    {
        drawRoleText (g, Caption, "PRE", colour, labels, juce::Justification::centredLeft);
        drawRoleText (g, Caption, "POST", colour, labels, juce::Justification::centredRight);
    };

    // Both passes clip at the fill's right edge, rounded to the same whole-pixel rectangle, so the
    // part beside the fill and the part over it meet at one edge.
    const auto fillRight = fill.getRight();
    {
        // ScopedSaveState restores the clip when the block ends, so the second pass starts from
        // the full bounds again.
        juce::Graphics::ScopedSaveState beside (g);
        g.excludeClipRegion (juce::Rectangle<float> (0.0f, 0.0f, fillRight, (float) h).toNearestInt());
        drawLabels (text);
    }
    {
        juce::Graphics::ScopedSaveState over (g);
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, fillRight, (float) h).toNearestInt());
        drawLabels (background);
    }
}

void NoiseStrip::RoutingBar::mouseDown (const juce::MouseEvent& e)
{
    // Maps the press to x / width clamped to 0..1, so x 30 on a 120-pixel bar writes 0.25;
    // max(width, 1) avoids dividing by zero. The bar's value is not set here but follows when
    // refreshRoutingBar sees the parameter change, and nothing happens if the state has no such
    // parameter.
    if (auto* p = owner.state.getParameter (boundIds[noiseRoutingId]))
        writeNormalisedInGesture (*p, juce::jlimit (0.0, 1.0, (double) e.position.x / (double) std::max (getWidth(), 1)));
}

void NoiseStrip::RoutingBar::mouseDrag (const juce::MouseEvent& e)
{
    // A drag writes exactly as a press does, each event in its own change gesture.
    mouseDown (e);
}

//==============================================================================
void NoiseStrip::RoutingListener::parameterChanged (const juce::String&, float)
{
    // Every writer of the routing runs on the message thread; anything else only posts.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        strip->refreshRoutingBar();
        return;
    }

    // From any other thread the refresh is posted, and the SafePointer makes the posted call do
    // nothing if the strip was deleted before it runs.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<NoiseStrip> (strip)]
    {
        if (auto* s = safe.getComponent())
            s->refreshRoutingBar();
    });
}

NoiseStrip::NoiseStrip (juce::AudioProcessorValueTreeState& s) : state (s)
{
    colourDropdown = std::make_unique<ChoiceDropdown> (state, boundIds[noiseColourId], "Noise colour");
    addAndMakeVisible (*colourDropdown);
    routingBar = std::make_unique<RoutingBar> (*this);
    addAndMakeVisible (*routingBar);
    levelKnob = std::make_unique<KnobWidget> (0, false, false);
    levelKnob->hideValueText();
    levelKnob->setCaption ("LEVEL");
    addAndMakeVisible (*levelKnob);
    // The returned attachment is kept in levelAttachment, so the knob stays bound for as long as
    // the strip holds it.
    levelAttachment = attachKnobIfPresent (state, boundIds[noiseLevelId], *levelKnob);
    levelChip = std::make_unique<ValueChip> (state, boundIds[noiseLevelId], "LVL");
    addAndMakeVisible (*levelChip);
    routingListener = std::make_unique<RoutingListener> (*this);

    // Registered only after every child exists, because a change calls refreshRoutingBar, which
    // uses routingBar; the direct call then shows the present value, since the listener fires only
    // on later changes.
    state.addParameterListener (boundIds[noiseRoutingId], routingListener.get());
    refreshRoutingBar();
}

NoiseStrip::~NoiseStrip()
{
    // The listener is removed before anything is destroyed, so no change reaches a half-destroyed
    // strip; the attachment is released before the knob it binds.
    state.removeParameterListener (boundIds[noiseRoutingId], routingListener.get());
    levelAttachment.reset();
    levelChip.reset();
    levelKnob.reset();
    routingListener.reset();
    routingBar.reset();
    colourDropdown.reset();
}

void NoiseStrip::refreshRoutingBar()
{
    float v = 0.0f;
    // A missing parameter leaves v at 0; a present one is clamped to 0..1 before it is shown.
    if (auto* raw = state.getRawParameterValue (boundIds[noiseRoutingId]))
        v = juce::jlimit (0.0f, 1.0f, raw->load());

    // Repaints only when the shown value changes, so repeated notifications carrying the same
    // value cost no drawing.
    if (v != routingBar->value)
    {
        routingBar->value = v;
        routingBar->repaint();
    }
}

//==============================================================================
void NoiseStrip::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;
    paintCardBackground (g, getLocalBounds());
    // titleArea is set by resized, so the title follows whichever layout was chosen.
    drawRoleText (g, Heading, "NOISE", text, titleArea, juce::Justification::centredLeft);
}

void NoiseStrip::resized()
{
    const int w = getWidth(), h = getHeight();
    // W and H are the content size inside an 8-pixel margin; rowY centres a rowHeight row, so a
    // 60-pixel-high strip has H 44 and rowY (44 − 20) / 2 + 8 = 20.
    const int W = std::max (w - 16, 0), H = std::max (h - 16, 0);
    const int rowY = (H - rowHeight) / 2 + 8;
    // Dropdown and chip take their preferred widths, but never less than 96 and 76 pixels.
    const int dropdownWidth = std::max (colourDropdown->preferredWidth(), 96);
    const int chipWidth = std::max (levelChip->preferredWidth(), 76);

    // One row: title, dropdown, bar, knob, chip.
    RowCursor row { 8, 8 + W };
    const auto title = row.takeLeft (56);
    row.gapLeft (8);
    const auto dropdown = row.takeLeft (dropdownWidth);
    row.gapLeft (8);
    // The chip is taken from the right end, the knob sits 8 pixels left of it, and the bar fills
    // the space from the dropdown to the knob less an 8-pixel gap.
    const auto chip = row.takeRight (chipWidth);
    const int knobX = chip.getStart() - 8 - knobSize;
    const int barX = row.left;
    // With the bar starting at 176 and the chip at 516, the knob is at 516 − 8 − 40 = 468 and the
    // bar is 468 − 8 − 176 = 284 wide.
    const int barWidth = std::max (knobX - 8 - barX, 0);

    // If the bar would be too narrow for both labels, this layout is dropped entirely and the
    // two-row one below is used.
    if (barWidth >= RoutingBar::minimumWidth())
    {
        titleArea = { 8, 0, title.getLength(), h };
        colourDropdown->setBounds (centredOn (dropdown, dropdownWidth, rowY, rowHeight));
        routingBar->setBounds (barX, (H - barHeight) / 2 + 8, barWidth, barHeight);
        levelKnob->setBounds (knobX, H / 2 - 12, knobSize, knobSize);
        levelChip->setBounds (chip.getStart(), rowY, chip.getLength(), rowHeight);
        return;
    }

    // Too narrow for that: two rows around the knob. Left, the title over the dropdown; right, the
    // bar over the chip, both as wide as what the knob leaves.
    const int lowerHeight = std::min (rowHeight, H);
    // The lower row is rowHeight tall unless H is smaller, and the upper row takes the rest less a
    // 2-pixel gap; H 60 gives a 20-pixel lower row at y 48 and a 38-pixel upper row at y 8.
    const int upperHeight = std::max (H - lowerHeight - 2, 0);
    const int lowerY = 8 + H - lowerHeight;

    RowCursor columns { 8, 8 + W };
    const auto left = columns.takeLeft (dropdownWidth);
    columns.gapLeft (8);
    const auto knob = columns.takeLeft (knobSize);
    columns.gapLeft (8);
    // The right column takes everything left after the dropdown-wide left column, the knob and two
    // 8-pixel gaps, so the bar and the chip share that width.
    const auto right = columns.takeLeft (columns.remaining());

    titleArea = { left.getStart(), 8, left.getLength(), upperHeight };
    colourDropdown->setBounds (left.getStart(), lowerY, left.getLength(), lowerHeight);
    levelKnob->setBounds (knob.getStart(), H / 2 - 12, knob.getLength(), knobSize);
    routingBar->setBounds (right.getStart(), 8, right.getLength(), upperHeight);
    levelChip->setBounds (right.getStart(), lowerY, right.getLength(), lowerHeight);
}
} // namespace vorrels::ui::widgets

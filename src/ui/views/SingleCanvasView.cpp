/*
 * Builds the synth page: it creates every control widget, owns it through a unique_ptr, adds it as
 * a child and lays it out in three fixed-width columns. The constructor hands each widget the
 * processor or its parameter state, and resized only places them. A small inner button class
 * forwards its click to onOpenMatrix, which the owner may leave empty. Getters return references
 * into the owned children, which stay valid until the page is destroyed.
 */
#include "ui/views/SingleCanvasView.h"

#include "core/PluginProcessor.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/CardParts.h"

namespace vorrels::ui::views
{
SingleCanvasView::MatrixButton::MatrixButton()
    : juce::Button (juce::String::fromUTF8 ("EXPAND MATRIX  \xe2\x86\x97"))
{
    // The base constructor stores the text as the component name; copying it into the button text
    // makes getButtonText return it for painting.
    setButtonText (getName());
    setTooltip ("Open the modulation matrix");
    setHelpText ("Open the modulation matrix.");
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SingleCanvasView::MatrixButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    using namespace vorrels::ui::theme;
    const int w = getWidth(), h = getHeight();

    auto fill = raised;
    // Pressed wins over hover; the fill only gets slightly darker or brighter than the raised
    // colour.
    if (down)
        fill = fill.darker (0.12f);
    else if (highlighted)
        fill = fill.brighter (0.06f);

    const bool focused = hasKeyboardFocus (false);
    // Keyboard focus swaps the border for the focus colour and makes it 2 px wide instead of 1.
    widgets::paintRoundedFrame (g, getLocalBounds(), fill, focused ? focus : border, 4.0f, focused ? 2.0f : 1.0f);

    // The text is inset 8 px on each side, and the width is held at 0 or more for very narrow
    // buttons.
    widgets::drawRoleText (g, Heading, getButtonText(), textBright, { 8, 0, std::max (w - 16, 0), h },
                           juce::Justification::centred);
}

//==============================================================================
SingleCanvasView::SingleCanvasView (VorrelsAudioProcessor& processor)
{
    auto& state = processor.apvts;
    osc1Card = std::make_unique<widgets::OscCard> (processor, 1);
    osc2Card = std::make_unique<widgets::OscCard> (processor, 2);
    detuneBar = std::make_unique<widgets::DetuneBar> (state);
    subStrip = std::make_unique<widgets::SubStrip> (state);
    noiseStrip = std::make_unique<widgets::NoiseStrip> (state);
    filterPanel = std::make_unique<widgets::VoiceFilterPanel> (state, processor);
    driveCard = std::make_unique<widgets::DriveCard> (state);
    lfoCard = std::make_unique<widgets::LfoCard> (state);
    envelopeSources = std::make_unique<widgets::EnvelopeSourceList> (state);
    midiSources = std::make_unique<widgets::MidiSourceGrid> (state);
    matrixButton = std::make_unique<MatrixButton>();

    // Reads onOpenMatrix when clicked, not when built, so the owner can set it after construction.
    matrixButton->onClick = [this]
    {
        if (onOpenMatrix)
            onOpenMatrix();
    };

    // The casts give the initializer list one element type. Children are added in this order, so
    // later ones sit above earlier ones where they overlap.
    for (juce::Component* c : { (juce::Component*) osc1Card.get(), (juce::Component*) osc2Card.get(),
                                (juce::Component*) detuneBar.get(), (juce::Component*) subStrip.get(),
                                (juce::Component*) noiseStrip.get(), (juce::Component*) filterPanel.get(),
                                (juce::Component*) driveCard.get(), (juce::Component*) lfoCard.get(),
                                (juce::Component*) envelopeSources.get(), (juce::Component*) midiSources.get(),
                                (juce::Component*) matrixButton.get() })
        addAndMakeVisible (c);
}

SingleCanvasView::~SingleCanvasView()
{
    // Frees the children in exactly the reverse of their creation order, before the Component base
    // destructor runs.
    matrixButton.reset();
    midiSources.reset();
    envelopeSources.reset();
    lfoCard.reset();
    driveCard.reset();
    filterPanel.reset();
    noiseStrip.reset();
    subStrip.reset();
    detuneBar.reset();
    osc2Card.reset();
    osc1Card.reset();
}

void SingleCanvasView::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
}

void SingleCanvasView::resized()
{
    const int w = getWidth(), h = getHeight();
    // A zero-sized page places nothing, leaving children where they were.
    if (w <= 0 || h <= 0)
        return;

    using widgets::RowCursor;
    // Inner width leaves 8 px margins on both sides; narrow pages get 0 instead of a negative
    // width.
    const int inner = w < 17 ? 0 : w - 16;

    // Columns: a page narrower than the design shrinks the right column first, then the middle.
    RowCursor columns { 8, 8 + inner };
    // The columns and gaps add up to 280 + 8 + 568 + 8 + 220 = 1084, the inner width of a 1100 px
    // page.
    const auto left = columns.takeLeft (280);
    columns.gapLeft (8);
    const auto middle = columns.takeLeft (568);
    columns.gapLeft (8);
    const auto right = columns.takeLeft (220);

    // The column gives the x range and the row cursor the y range.
    const auto place = [] (juce::Component& c, juce::Range<int> column, juce::Range<int> rows)
    { c.setBounds (column.getStart(), rows.getStart(), column.getLength(), rows.getLength()); };

    // The left stack uses 200 + 8 + 32 + 8 + 200 + 8 + 52 + 8 + 52 = 568 px from the top, with no
    // top margin.
    RowCursor leftRows { 0, h };
    place (*osc1Card, left, leftRows.takeLeft (200));
    leftRows.gapLeft (8);
    place (*detuneBar, left, leftRows.takeLeft (32));
    leftRows.gapLeft (8);
    place (*osc2Card, left, leftRows.takeLeft (200));
    leftRows.gapLeft (8);
    place (*subStrip, left, leftRows.takeLeft (52));
    leftRows.gapLeft (8);
    place (*noiseStrip, left, leftRows.takeLeft (52));

    RowCursor middleRows { 0, h };
    // The drive card is taken from the bottom first, so the filter panel gets all the height left
    // above it and the gap.
    place (*driveCard, middle, middleRows.takeRight (68));
    middleRows.gapRight (8);
    place (*filterPanel, middle, middleRows.takeLeft (middleRows.remaining()));

    RowCursor rightRows { 0, h };
    // The matrix button is pinned to the bottom before the top stack (204 + 8 + 128 + 8 + 128 =
    // 476 px) is laid from the top.
    place (*matrixButton, right, rightRows.takeRight (44));
    place (*lfoCard, right, rightRows.takeLeft (204));
    rightRows.gapLeft (8);
    place (*envelopeSources, right, rightRows.takeLeft (128));
    rightRows.gapLeft (8);
    place (*midiSources, right, rightRows.takeLeft (128));
}
} // namespace vorrels::ui::views

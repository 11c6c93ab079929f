/*
 * Shows the four modulation slots as routing rows and keeps each row in step with the slot's
 * source, destination, amount and curve parameters. Each row is built first, then bound to its
 * parameters, then filled from their current values. Changes made anywhere reach a row through a
 * ParamListener, which posts a refresh to the message thread. The refresh is guarded by a
 * SafePointer. User edits go back out through the parameters, and each row is redrawn only by
 * those posted refreshes. The source menu, the curve cells, the amount bar and the clear button
 * each write their parameter directly.
 */
#include "ui/editor/MatrixSlideOut.h"

#include "core/ParameterIds.h"
#include "core/PluginProcessor.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/KnobWiring.h"

namespace vorrels::ui::widgets
{
namespace
{
// The layout needs 16 + 28 + 8 + 4 × 60 + 3 × 8 + 16 = 332 px of height, and the rows start at y =
// 52, 120, 188 and 256.
constexpr int margin = 16;
constexpr int titleHeight = 28;
constexpr int titleGap = 8;
constexpr int rowHeight = 60;
constexpr int rowGap = 8;

// Row i (from 0) shows slot i + 1.
juce::String slotId (int i, ModSlotPart part)
{
    return modSlotId (i + 1, part);
}

int indexOf (const juce::AudioParameterChoice* choice)
{
    // A missing parameter reads as index 0, which refreshSlot treats as an empty slot and a linear
    // curve.
    return choice != nullptr ? choice->getIndex() : 0;
}

/** The parameter's value in its own units, held to −1..1. */
float amountOf (const juce::RangedAudioParameter* amount)
{
    if (amount == nullptr)
        return 0.0f;

    // The normalised value is clamped before conversion and the result is clamped again, so an
    // out-of-range host value can never leave −1..1. For a linear −1..1 range, a normalised 0.75
    // reads as 0.5.
    return juce::jlimit (-1.0f, 1.0f, amount->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, amount->getValue())));
}

/** Sets an amount in the parameter's own units (held to −1..1, snapped); the caller holds the gesture. */
void setAmount (juce::RangedAudioParameter& amount, float value)
{
    // The value goes through clamp, then snap, then conversion to 0..1, then clamp again. For a
    // linear −1..1 range, 1.7 becomes 1.0, which is sent as 1.0 normalised.
    const auto snapped = amount.getNormalisableRange().snapToLegalValue (juce::jlimit (-1.0f, 1.0f, value));
    amount.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, amount.convertTo0to1 (snapped)));
}
} // namespace

//==============================================================================
MatrixSlideOut::ParamListener::ParamListener (juce::AudioProcessorParameter& p, std::function<void()> cb)
    : parameter (p), callback (std::move (cb))
{
    // The listener is registered for its whole lifetime and removed in the destructor, so
    // destroying it stops any further posts.
    parameter.addListener (this);
}

MatrixSlideOut::ParamListener::~ParamListener()
{
    parameter.removeListener (this);
}

void MatrixSlideOut::ParamListener::parameterValueChanged (int, float)
{
    // Any thread may set a parameter: only post.
    juce::MessageManager::callAsync (callback);
}

//==============================================================================
MatrixSlideOut::MatrixSlideOut (VorrelsAudioProcessor& p) : processor (p)
{
    using namespace vorrels::ui::theme;

    configureLabel (titleLabel, "MODULATION MATRIX", makeRoleFont (Heading), theme::text);
    addAndMakeVisible (titleLabel);

    const auto closeText = juce::String ("Close modulation matrix");
    closeButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    closeButton.setLookAndFeel (&symbolButtonLook);
    closeButton.setWantsKeyboardFocus (true);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.setTitle (closeText);
    closeButton.setTooltip (closeText);
    closeButton.setHelpText ("Close the modulation matrix.");
    closeButton.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    // The order matters. wireSlot needs the row and its filled destination box that buildSlot
    // makes, so the attachment can select an item. refreshSlot then fills the source, amount and
    // curve from their current values.
    for (int i = 0; i < (int) rows.size(); ++i)
    {
        buildSlot (i);
        wireSlot (i);
        refreshSlot (i);
    }
}

MatrixSlideOut::~MatrixSlideOut() = default;

juce::AudioParameterChoice* MatrixSlideOut::sourceParameter (int i) const
{
    return dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (slotId (i, ModSlotPart::source)));
}

juce::AudioParameterChoice* MatrixSlideOut::destinationParameter (int i) const
{
    auto* destination = processor.apvts.getParameter (slotId (i, ModSlotPart::destination));
    return dynamic_cast<juce::AudioParameterChoice*> (destination);
}

juce::RangedAudioParameter* MatrixSlideOut::amountParameter (int i) const
{
    return processor.apvts.getParameter (slotId (i, ModSlotPart::amount));
}

juce::AudioParameterChoice* MatrixSlideOut::curveParameter (int i) const
{
    return dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter (slotId (i, ModSlotPart::curve)));
}

std::function<void()> MatrixSlideOut::slotRefresher (int i)
{
    // The SafePointer turns a refresh that arrives after the slide-out is deleted into a no-op.
    return [safeThis = juce::Component::SafePointer<MatrixSlideOut> (this), i]
    {
        if (safeThis != nullptr)
            safeThis->refreshSlot (i);
    };
}

//==============================================================================
void MatrixSlideOut::buildSlot (int i)
{
    auto row = std::make_unique<RoutingRow>();
    row->setSlotNumber (i + 1);
    row->sourceButton.onClick = [this, i] { showSourceMenu (i); };

    if (auto* destination = destinationParameter (i))
    {
        row->destinationBox.clear (juce::dontSendNotification);

        // Item IDs are choice index + 1 because a combo box reserves 0 for no selection. Choices
        // with empty text get no item.
        for (int c = 0; c < destination->choices.size(); ++c)
            if (destination->choices[c].isNotEmpty())
                row->destinationBox.addItem (destination->choices[c], c + 1);
    }

    // A cell turned off by its partner also reports a click: only the cell that ends up on chooses.
    row->linCell->onClick = [this, i]
    {
        if (rows[(size_t) i]->linCell->getToggleState())
            selectCurve (i, 0);
    };
    row->expCell->onClick = [this, i]
    {
        if (rows[(size_t) i]->expCell->getToggleState())
            selectCurve (i, 1);
    };

    if (auto* amount = amountParameter (i))
    {
        // The bar edits the amount too, so a slot can be tuned where it is read.
        row->amountBar.setTitle ("Modulation amount");
        // The begin and end callbacks bracket a whole edit of the bar, so every value set in
        // between belongs to one gesture.
        row->amountBar.setEditCallbacks ([amount] { amount->beginChangeGesture(); },
                                         [amount] (float v) { setAmount (*amount, v); },
                                         [amount] { amount->endChangeGesture(); });
    }

    row->onClear = [this, i] { clearSlot (i); };
    addAndMakeVisible (*row);
    rows[(size_t) i] = std::move (row);
}

void MatrixSlideOut::wireSlot (int i)
{
    if (auto* destination = destinationParameter (i))
    {
        // The attachment writes through the processor's undo manager, so destination picks can be
        // undone.
        destinationAttachments[(size_t) i] = std::make_unique<juce::ComboBoxParameterAttachment> (
            *destination, rows[(size_t) i]->destinationBox, &processor.undoManager);

        // Picking the destination an empty slot already holds writes nothing, so no refresh follows:
        // the box would keep the name instead of "--".
        rows[(size_t) i]->destinationBox.onChange = [this, i] { refreshSlot (i); };
        destinationListeners[(size_t) i] = std::make_unique<ParamListener> (*destination, slotRefresher (i));
    }

    if (auto* amount = amountParameter (i))
        amountListeners[(size_t) i] = std::make_unique<ParamListener> (*amount, slotRefresher (i));

    if (auto* source = sourceParameter (i))
        sourceListeners[(size_t) i] = std::make_unique<ParamListener> (*source, slotRefresher (i));

    if (auto* curve = curveParameter (i))
        curveListeners[(size_t) i] = std::make_unique<ParamListener> (*curve, slotRefresher (i));
}

void MatrixSlideOut::refreshSlot (int i)
{
    auto& row = *rows[(size_t) i];
    const auto source = indexOf (sourceParameter (i));
    const auto& labels = vorrels::ui::matrix::modSourceShortLabels;

    // The source index is clamped into the label table, so an index past its end shows the last
    // label instead of reading out of range.
    row.setSourceText (labels[juce::jlimit (0, labels.size() - 1, source)]);
    row.setActive (source > 0);
    row.setEmpty (source == 0);

    // A slot that comes back on keeps its destination: show it even when the destination itself did not
    // change (the attachment only follows changes).
    if (auto* destination = destinationParameter (i); destination != nullptr && source != 0)
    {
        // This uses the same index + 1 ID scheme as buildSlot, so choice 2 selects item 3.
        const auto id = destination->getIndex() + 1;

        if (row.destinationBox.getSelectedId() != id)
            row.destinationBox.setSelectedId (id, juce::dontSendNotification);
    }

    row.setAmount (amountOf (amountParameter (i)));

    const auto curve = indexOf (curveParameter (i));
    // The toggles are set without notification so that a refresh does not fire the cells' onClick
    // and write the curve back.
    row.linCell->setToggleState (curve == 0, juce::dontSendNotification);
    row.expCell->setToggleState (curve == 1, juce::dontSendNotification);
    // Each setter repaints what it changed; the card itself shows nothing of the slot.
}

juce::PopupMenu MatrixSlideOut::makeSourceMenu (int i)
{
    juce::PopupMenu menu;
    auto* source = sourceParameter (i);

    if (source == nullptr)
        return menu;

    const auto& labels = vorrels::ui::matrix::modSourceShortLabels;
    const auto current = source->getIndex();

    for (int j = 0; j < labels.size(); ++j)
    {
        // IDs start at 1 because a popup menu result of 0 means dismissed. Each action captures
        // the processor's state and the parameter ID rather than this, so picking an item does not
        // use the slide-out.
        menu.addItem (juce::PopupMenu::Item (labels[j])
                          .setID (j + 1)
                          .setEnabled (true)
                          .setTicked (j == current)
                          .setAction ([&state = processor.apvts, id = source->getParameterID(), j]
                                      { vorrels::ui::matrix::setChoiceIndex (state, id, j); }));
    }

    return menu;
}

void MatrixSlideOut::showSourceMenu (int i)
{
    if (sourceParameter (i) == nullptr)
        return;

    // The menu takes the button's look (the editor's), so it uses the theme's font.
    auto& button = rows[(size_t) i]->sourceButton;
    auto menu = makeSourceMenu (i);
    menu.setLookAndFeel (&button.getLookAndFeel());
    // No result callback is passed, because each item carries its own action.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button));
}

void MatrixSlideOut::clearSlot (int i)
{
    // Only the source and amount are reset. The destination and curve keep their values, and
    // refreshSlot shows them again if the slot is switched back on.
    if (auto* source = sourceParameter (i))
        vorrels::ui::matrix::setChoiceIndex (processor.apvts, source->getParameterID(), 0);

    if (auto* amount = amountParameter (i))
    {
        amount->beginChangeGesture();
        setAmount (*amount, 0.0f);
        amount->endChangeGesture();
    }
}

void MatrixSlideOut::selectCurve (int i, int curveIndex)
{
    auto* curve = curveParameter (i);

    // Clicking the cell that is already selected writes nothing.
    if (curve == nullptr || curve->getIndex() == curveIndex)
        return;

    vorrels::ui::matrix::setChoiceIndex (processor.apvts, curve->getParameterID(), curveIndex);
}

//==============================================================================
void MatrixSlideOut::paint (juce::Graphics& g)
{
    theme::paintCardBackground (g, getLocalBounds());
}

void MatrixSlideOut::resized()
{
    auto work = getLocalBounds().reduced (margin);

    auto title = work.removeFromTop (titleHeight);
    closeButton.setBounds (title.removeFromRight (titleHeight));
    titleLabel.setBounds (title);
    work.removeFromTop (titleGap);

    // rowGap is taken only between rows, so the last row ends directly above the bottom margin.
    for (size_t r = 0; r < rows.size(); ++r)
    {
        rows[r]->setBounds (work.removeFromTop (rowHeight));

        if (r + 1 < rows.size())
            work.removeFromTop (rowGap);
    }
}
} // namespace vorrels::ui::widgets

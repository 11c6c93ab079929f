/*
 * Shows one parameter of an AudioProcessorValueTreeState as a captioned chip, changed by vertical
 * drag, arrow keys, the wheel or typing into an inline editor. bindParameter registers one
 * ParamListener on the parameter, on the LFO sync for the LFO rate, and on the modulation slots
 * for a destination. Changes are posted to the message thread and read back by
 * refreshFromParameter. Writes go through setValueNotifyingHost inside change gestures. The chip
 * also takes drops from source chips: a drop routes the dragged source to this parameter, and
 * updateMark draws that source's colour as a bar along the bottom.
 */
#include "ui/widgets/ValueChip.h"

#include "core/ParameterIds.h"
#include "engine/Lfo.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/KnobWiring.h"
#include "ui/widgets/ValueText.h"
#include "ui/widgets/WheelStep.h"

#include <cmath>

namespace vorrels::ui::widgets
{
namespace theme = vorrels::ui::theme;

namespace
{
    // Pixels of vertical drag for the whole range, plain and fine.
    constexpr double dragRange = 200.0;
    // Example: a 50 px drag upward moves the normalised value by 0.25 at the plain range, or by
    // 0.025 at the fine one.
    constexpr double fineDragRange = 2000.0;

    // Normalised steps of an arrow key (plain, shift).
    constexpr double keyStep = 0.01;
    // A plain arrow moves 1% of the range, shift 0.1%.
    constexpr double fineKeyStep = 0.001;

    // The value font shrinks to fit a narrow chip, in half pixels, down to this height.
    constexpr float smallestValueHeight = 8.0f;

    // The rate chip follows the sync too.
    const juce::String lfoRateId { "lfo1Rate" };
    const juce::String lfoSyncId { "lfo1Sync" };

    // The width of the text's glyph bounding box, rounded up to whole pixels.
    int widthOf (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);
        return (int) std::ceil (arrangement.getBoundingBox (0, -1, true).getWidth());
    }

    // The rate chip shows divisions while the LFO is synced.
    bool isLfoSynced (juce::AudioProcessorValueTreeState& state)
    {
        auto* sync = dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (lfoSyncId));
        // Only a choice parameter at index 1 counts as synced; a missing parameter or another kind
        // reads as not synced.
        return sync != nullptr && sync->getIndex() == 1;
    }
} // namespace

namespace
{
    // The destination index of every parameter a chip can aim a slot at (the items of "mod<n>Dest").
    const std::pair<const char*, int> destinations[] = {
        { "filterCutoff", 1 },     { "drive", 2 },           { "osc1DcwDepth", 4 },     { "osc2DcwDepth", 5 },
        { "subLevel", 6 },         { "osc1Level", 8 },       { "osc2Level", 9 },        { "osc2Detune", 10 },
        { "osc2DetuneHz", 11 },    { "osc2PhaseOffset", 12 }, { "subDcwDepth", 13 },    { "filterReso", 14 },
        { "filterEnvAmount", 15 }, { "oscDrift", 16 },       { "lfo1Rate", 17 },        { "lfo1Depth", 18 },
        { "outputGain", 19 },      { "noiseLevel", 20 },     { "osc1PulseWidth", 21 },  { "osc2PulseWidth", 22 },
    };
} // namespace

// Linear lookup. 0 means the id is no destination, and callers then skip the mark and the slot
// listeners.
int modDestinationIndexOf (const juce::String& id)
{
    for (const auto& [candidate, index] : destinations)
        if (id == candidate)
            return index;

    return 0;
}

// The LFO ids, every destination id and the slot ids: every name the chip code looks up.
juce::StringArray valueChipParameterIds()
{
    juce::StringArray ids { lfoRateId, lfoSyncId };
    for (const auto& destination : destinations)
        ids.add (destination.first);
    ids.addArray (modSlotParameterIds());
    return ids;
}

//==============================================================================
void ValueChip::ParamListener::parameterChanged (const juce::String&, float)
{
    // May run on the audio thread: post only, and at most one refresh at a time.
    if (posted.exchange (true))
        return;

    // exchange returns the earlier flag, so while one refresh is pending further changes post
    // nothing; refreshFromParameter clears the flag. The SafePointer skips the refresh if the chip
    // is deleted first.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ValueChip> (chip)]
    {
        if (safe != nullptr)
            safe->refreshFromParameter();
    });
}

//==============================================================================
ValueChip::ValueChip()
{
    setSize (87, 22);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    setHelpText ("Drag vertically, use arrow keys, or double-click to type a value.");

    // The editor hands a typed text back to commitInlineEdit, or a cancel to cancelInlineEdit.
    inlineEntry.onCommit = [this] (const juce::String& typed) { commitInlineEdit (typed); };
    inlineEntry.onCancel = [this] { cancelInlineEdit(); };
}

ValueChip::ValueChip (juce::AudioProcessorValueTreeState& newState, const juce::String& id, const juce::String& newCaption)
    : ValueChip()
{
    bindParameter (newState, id, newCaption);
}

ValueChip::~ValueChip()
{
    // The editor is closed first, while the chip it was opened on still exists.
    inlineEntry.close();

    if (state != nullptr && listener != nullptr)
        for (const auto& id : listenedIds)
            state->removeParameterListener (id, listener.get());

    // A host must never be left with a gesture open.
    if (dragging && parameter != nullptr)
        parameter->endChangeGesture();
}

void ValueChip::bindParameter (juce::AudioProcessorValueTreeState& newState, const juce::String& id,
                               const juce::String& newCaption)
{
    // Rebinding first detaches from the earlier state, so the old parameter stops posting
    // refreshes.
    if (state != nullptr && listener != nullptr)
        for (const auto& listened : listenedIds)
            state->removeParameterListener (listened, listener.get());

    state = &newState;
    parameterId = id;
    parameter = newState.getParameter (id);
    caption = newCaption;
    listenedIds.clear();

    setTitle (caption.isNotEmpty() ? caption : parameterId);

    // One listener serves the chip's whole life; listenedIds records every id it is registered on,
    // so each can be removed.
    if (listener == nullptr)
        listener = std::make_unique<ParamListener> (*this);

    if (id.isNotEmpty())
    {
        newState.addParameterListener (id, listener.get());
        listenedIds.add (id);

        if (id == lfoRateId)
        {
            newState.addParameterListener (lfoSyncId, listener.get());
            listenedIds.add (lfoSyncId);
        }

        // The source mark follows the slots, whoever changes them.
        if (modDestinationIndexOf (id) > 0)
        {
            // Slots 1 to 4, source and destination each, but only those the state holds.
            for (int slot = 1; slot <= 4; ++slot)
            {
                for (auto part : { ModSlotPart::source, ModSlotPart::destination })
                {
                    const auto slotId = modSlotId (slot, part);

                    if (newState.getParameter (slotId) != nullptr)
                    {
                        newState.addParameterListener (slotId, listener.get());
                        listenedIds.add (slotId);
                    }
                }
            }
        }
    }

    // The shown text and the mark are read at once, so the first paint is current.
    shownText = valueText();
    updateMark();
    repaint();
}

bool ValueChip::updateMark()
{
    const int destination = modDestinationIndexOf (parameterId);
    // With no state, or a parameter that is no destination, the slot is 0 and no mark is shown.
    const int slot = state != nullptr && destination > 0 ? matrix::activeSlotIn (*state, destination) : 0;
    juce::String source;

    if (slot > 0)
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (state->getParameter (modSlotId (slot, ModSlotPart::source))))
            source = matrix::modSourceIdOf (choice->getIndex());

    // Returning false when the source is unchanged lets refreshFromParameter skip a repaint.
    if (source == markSourceId)
        return false;

    markSourceId = source;
    // With no source the colour is fully transparent, and paint draws no bar.
    markColour = source.isNotEmpty() ? theme::sourceColour (source) : juce::Colour (0x00000000);
    return true;
}

void ValueChip::refreshFromParameter()
{
    // Cleared before reading, so a change after this read posts a fresh refresh.
    listener->posted = false;

    auto text = valueText();
    const bool markChanged = updateMark();

    // Repaints only on a visible change, so a burst of changes costs at most one repaint per
    // posted refresh.
    if (text != shownText || markChanged)
    {
        shownText = std::move (text);
        repaint();
    }
}

void ValueChip::setText (const juce::String& text)
{
    // fixedText is what valueText returns when no parameter is bound.
    if (text == fixedText)
        return;

    fixedText = text;
    setDescription (fixedText);
    repaint();
}

//==============================================================================
double ValueChip::realValue() const
{
    return parameter != nullptr ? (double) parameter->convertFrom0to1 (parameter->getValue()) : 0.0;
}

bool ValueChip::isBoolean() const
{
    return dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
}

// Tries, in order: fixed text without a parameter, the upper-cased choice item, ON or OFF, the
// division while the LFO is synced, the shared formatter, then the parameter's own text. Own text
// that is empty or only a number is replaced by the value with two decimals, so 0.5 shows as 0.50.
juce::String ValueChip::valueText() const
{
    if (parameter == nullptr)
        return fixedText;

    const auto v = realValue();

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        return choice->choices[choice->getIndex()].toUpperCase();

    if (isBoolean())
        return v >= 0.5 ? "ON" : "OFF";

    if (parameterId == lfoRateId && state != nullptr && isLfoSynced (*state))
        return syncDivisions[(size_t) syncDivisionIndex (parameter->getValue())].label;

    if (auto text = formatParameterValue (parameterId, v); text.isNotEmpty())
        return text;

    const auto own = parameter->getCurrentValueAsText();

    if (own.isEmpty() || own.containsOnly ("0123456789-.eE "))
        return juce::String (v, 2);

    return own;
}

int ValueChip::preferredWidth() const
{
    // The caption part is 8 px without a caption, otherwise the caption width plus 16; the value
    // width and 2 more are added to it.
    const auto captionPart = caption.isEmpty() ? 8 : theme::textWidth (theme::Caption, caption) + 16;
    return captionPart + theme::textWidth (theme::Value, valueText()) + 2;
}

//==============================================================================
void ValueChip::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    // The chip is drawn hovered while a source is dragged over it, and pressed during a value
    // drag.
    theme::paintChipBackground (g, getLocalBounds().toFloat(), hovered || dragOver, dragging, false,
                                hasKeyboardFocus (false), isEnabled());

    if (dragOver)
    {
        g.setColour (theme::accentTint);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
        g.setColour (theme::modulation);
        g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 2.0f, 1.5f);
    }

    const auto* editor = inlineEntry.getEditor();

    // While the inline editor shows, it covers the value, so nothing is drawn beneath it.
    if (editor == nullptr || ! editor->isVisible())
    {
        const auto g8 = juce::jmax (w - 8, 0);
        const auto value = valueText();
        auto valueFont = theme::makeRoleFont (theme::Value);
        const auto captionWidth = caption.isEmpty() ? 0 : theme::textWidth (theme::Caption, caption);
        auto valueWidth = widthOf (valueFont, value);
        juce::Rectangle<int> valueBox;

        // The caption shows only when it, an 8 px gap and the value all fit in w - 8; otherwise
        // the value takes the whole width. Example: w = 87 leaves 79 px.
        if (caption.isNotEmpty() && captionWidth + 8 + valueWidth <= g8)
        {
            const auto c = juce::jmin (g8, captionWidth + 8);
            theme::drawCaption (g, { 4, 0, c, h }, caption, theme::text);
            valueBox = { 4 + c, 0, g8 - c, h };
        }
        else
        {
            valueBox = { 4, 0, g8, h };

            // The value font loses half a pixel per step until the text fits or the height reaches
            // 8; beyond that, drawText cuts the text with an ellipsis.
            while (value.isNotEmpty() && valueWidth > g8 && valueFont.getHeight() > smallestValueHeight)
            {
                const auto lower = juce::jlimit (0.1f, 10000.0f, valueFont.getHeight() - 0.5f);

                if (lower != valueFont.getHeight())
                    valueFont.setHeight (lower);

                valueWidth = widthOf (valueFont, value);
            }
        }

        g.setFont (valueFont);
        g.setColour (isEnabled() ? theme::textBright : theme::textDisabled);
        g.drawText (value, valueBox, juce::Justification::centredLeft, true);
    }

    if (markSourceId.isNotEmpty())
    {
        g.setColour (markColour);
        // A 2 px bar along the bottom, inset 2 px on each side, in the routed source's colour.
        g.fillRect (2, h - 2, w - 4, 2);
    }
}

juce::Rectangle<int> ValueChip::editorBounds() const
{
    // The editor covers the chip less 4 px at each side and 2 px at top and bottom.
    return { 4, 2, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight() - 4, 0) };
}

void ValueChip::resized()
{
    inlineEntry.setBounds (editorBounds());
}

//==============================================================================
void ValueChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ValueChip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void ValueChip::focusGained (FocusChangeType)
{
    repaint();
}

void ValueChip::focusLost (FocusChangeType)
{
    repaint();
}

void ValueChip::enablementChanged()
{
    repaint();
}

void ValueChip::mouseDown (const juce::MouseEvent& e)
{
    if (parameter == nullptr || ! isEnabled())
        return;

    // Focus comes first, so arrow keys and Return reach this chip after a click.
    grabKeyboardFocus();

    // A press beside an open editor only takes the focus from it, which commits the typed value.
    if (inlineEntry.isOpen())
        return;

    // A switch toggles on press and starts no drag.
    if (isBoolean())
    {
        toggleBoolean();
    }
    else if (! dragging)
    {
        dragging = true;
        dragStart = e.getPosition();
        dragStartValue = parameter->getValue();
        // Shift or Ctrl at the press picks the fine range.
        dragFine = e.mods.isShiftDown() || e.mods.isCtrlDown();
        parameter->beginChangeGesture();
    }

    repaint();
}

void ValueChip::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || parameter == nullptr)
        return;

    const bool fine = e.mods.isShiftDown() || e.mods.isCtrlDown();

    // A fine key pressed or released mid-drag continues from where the value is, without a jump.
    if (fine != dragFine)
    {
        // Rebasing both the start point and the value means the next event moves on from the
        // current value.
        dragFine = fine;
        dragStart = e.getPosition();
        dragStartValue = parameter->getValue();
        return;
    }

    // Screen y grows downward, so moving up gives a positive delta and raises the value.
    const auto n = dragStartValue + (double) (dragStart.y - e.y) / (fine ? fineDragRange : dragRange);
    parameter->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, n));
}

void ValueChip::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    // Pairs the beginChangeGesture of mouseDown.
    dragging = false;

    if (parameter != nullptr)
        parameter->endChangeGesture();

    repaint();
}

void ValueChip::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        beginInlineEdit();
}

void ValueChip::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (parameter == nullptr || ! isEnabled())
    {
        Component::mouseWheelMove (e, wheel); // the page behind may scroll
        return;
    }

    // The knob's share of the range per notch; lists and switches move one item per notch.
    const auto amount = wheelAmount (wheel);

    if (amount == 0.0)
        return;

    if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr)
        stepChoice (amount > 0.0 ? 1 : -1);
    else if (isBoolean())
    {
        // An upward notch turns a switch on and a downward one turns it off; a switch already in
        // that state stays.
        if ((parameter->getValue() >= 0.5f) != (amount > 0.0))
            toggleBoolean();
    }
    else
        nudgeNormalised (wheelShare (wheel, e.mods));
}

bool ValueChip::keyPressed (const juce::KeyPress& key)
{
    if (parameter == nullptr || ! isEnabled())
        return false;

    if (key == juce::KeyPress::returnKey)
    {
        beginInlineEdit();
        return true;
    }

    // Space toggles a switch; on any other parameter it opens the editor like Return.
    if (key == juce::KeyPress::spaceKey)
    {
        if (isBoolean())
        {
            toggleBoolean();
            repaint();
        }
        else
        {
            beginInlineEdit();
        }

        return true;
    }

    const auto code = key.getKeyCode();
    int step = 0;

    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        step = 1;
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        step = -1;
    else
        return false;

    // Choices move one item per key; other parameters move by the key steps above.
    if (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr)
        stepChoice (step);
    else
        nudgeNormalised (step * (key.getModifiers().isShiftDown() ? fineKeyStep : keyStep));

    repaint();
    return true;
}

//==============================================================================
void ValueChip::writeNormalised (float normalised)
{
    // Each discrete write is a gesture of its own, so the host sees a begin and an end around it.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    parameter->endChangeGesture();
}

void ValueChip::toggleBoolean()
{
    writeNormalised (parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
}

void ValueChip::stepChoice (int delta)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter);

    if (choice == nullptr || choice->choices.isEmpty())
        return;

    const auto current = choice->getIndex();
    // Clamped at the first and last item: no wrap, and no write when already at an end.
    const auto index = juce::jlimit (0, choice->choices.size() - 1, current + delta);

    if (index != current)
        writeNormalised (choice->convertTo0to1 ((float) index));
}

void ValueChip::nudgeNormalised (double delta)
{
    writeNormalised ((float) juce::jlimit (0.0, 1.0, (double) parameter->getValue() + delta));
}

//==============================================================================
void ValueChip::beginInlineEdit()
{
    if (parameter == nullptr)
        return;

    // The editor opens on the real value with four decimals.
    inlineEntry.open (*this, juce::String (realValue(), 4), editorBounds());
    repaint();
}

void ValueChip::commitInlineEdit (const juce::String& typed)
{
    if (parameter == nullptr)
        return;

    const auto text = typed.trim();
    const auto& range = parameter->getNormalisableRange();
    std::optional<double> normalised;

    // Names read back as shown: choice items, on/off, and synced rate divisions.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter); choice != nullptr)
    {
        // Choice items match ignoring case; text that matches none falls through to the number
        // parse below.
        if (const auto index = choice->choices.indexOf (text, true); index >= 0)
            normalised = (double) choice->convertTo0to1 ((float) index);
    }
    else if (isBoolean() && (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("off")))
    {
        normalised = text.equalsIgnoreCase ("on") ? 1.0 : 0.0;
    }
    else if (parameterId == lfoRateId && state != nullptr && isLfoSynced (*state))
    {
        // Division names must match exactly.
        for (size_t i = 0; i < syncDivisions.size(); ++i)
            if (text == syncDivisions[i].label)
                normalised = (double) i / (double) (syncDivisions.size() - 1);
    }

    if (! normalised.has_value())
    {
        // Parsed in the unit of the chip's format, clamped to the range in real units, then
        // normalised. Example: "1.5k" on a hertz chip reads 1500 before clamping, and minus
        // infinity on a decibel chip clamps to the range start.
        if (const auto x = parseTypedValue (text, valueUnitOf (valueFormatOf (parameterId))))
        {
            const auto held = juce::jlimit ((double) range.start, (double) range.end, *x);
            normalised = (double) range.convertTo0to1 ((float) held);
        }
    }

    // Text without a number changes nothing.
    if (normalised.has_value())
        writeNormalised ((float) *normalised);

    repaint();
}

void ValueChip::cancelInlineEdit()
{
    repaint();
}

//==============================================================================
bool ValueChip::isInterestedInDragSource (const SourceDetails& details)
{
    // Any non-empty string is accepted; source chips carry their source id as one.
    return details.description.isString() && details.description.toString().isNotEmpty();
}

void ValueChip::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void ValueChip::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void ValueChip::itemDropped (const SourceDetails& details)
{
    dragOver = false;
    const auto source = details.description.isString() ? details.description.toString() : juce::String();
    // With no state bound the drop writes nothing; the mark is read again either way, and the slot
    // listeners keep it current later.
    if (state != nullptr)
        matrix::assignModulation (*state, matrix::modSourceIndexOf (source), modDestinationIndexOf (parameterId));

    updateMark();
    repaint();
}
} // namespace vorrels::ui::widgets

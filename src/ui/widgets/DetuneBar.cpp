/*
 * Binds the osc2Detune parameter to a painted centre-zero track, a value chip and an inline text
 * field. Parameter changes arrive on the listener, are posted to the message thread and end in
 * refresh, which updates the chip text and repaints. A drag holds one change gesture from press to
 * release, and the wheel writes through a shared helper. Text typed after a double-click is parsed
 * and written in one gesture of its own. The parameter pointer may be null when the id is missing
 * from the state, and every method checks it.
 */
#include "ui/widgets/DetuneBar.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/ParameterValues.h"
#include "ui/widgets/WheelStep.h"

#include <array>
#include <cmath>

namespace vorrels::ui::widgets
{
namespace
{
    // Every parameter looked up here by name (DetuneBar::parameterIds hands them to the layout check).
    enum BoundId { osc2DetuneId, numBoundIds };
    // The enum indexes the array, so boundIds[osc2DetuneId] is the id string.
    constexpr std::array<const char*, numBoundIds> boundIds { "osc2Detune" };
} // namespace

juce::StringArray DetuneBar::parameterIds()
{
    return { boundIds.data(), (int) boundIds.size() };
}

// Rounds to whole cents first: 0.4 gives "0 ¢" and −0.6 gives "-1 ¢".
juce::String detuneText (double cents)
{
    // "¢" is U+00A2; negatives keep the ASCII hyphen of juce::String.
    const int r = juce::roundToInt (cents);
    const auto unit = juce::String::fromUTF8 (" \xc2\xa2");

    if (r == 0)
        return "0" + unit;

    // Only positive values get an explicit "+"; the "-" of a negative comes from juce::String (r).
    return (r > 0 ? "+" : "") + juce::String (r) + unit;
}

void DetuneBar::ParamListener::parameterChanged (const juce::String&, float)
{
    // The listener may be called off the message thread, so it only posts. The SafePointer drops
    // the update if the bar is deleted before it runs.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DetuneBar> (bar)]
                                     {
                                         if (safe != nullptr)
                                             safe->refresh();
                                     });
}

DetuneBar::DetuneBar (juce::AudioProcessorValueTreeState& s)
    : state (s), parameter (s.getParameter (boundIds[osc2DetuneId]))
{
    listener = std::make_unique<ParamListener> (*this);
    // The listener is removed in the destructor before it is destroyed.
    state.addParameterListener (boundIds[osc2DetuneId], listener.get());

    valueChip = std::make_unique<ValueChip>();
    valueChip->setTitle ({});
    // chipText caches the chip's text so refresh can skip setText when nothing changed.
    chipText = detuneText (realValue());
    valueChip->setText (chipText);
    addAndMakeVisible (*valueChip);

    // Both callbacks capture this. The editor is a member and is closed in the destructor.
    inlineEditor.onCommit = [this] (const juce::String& text) { commitInlineEdit (text); };
    inlineEditor.onCancel = [this] { cancelInlineEdit(); };

    setSize (280, 32);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    // The track takes no keys: a click on it must not hand them to a neighbour either.
    setMouseClickGrabsKeyboardFocus (false);
}

DetuneBar::~DetuneBar()
{
    // Removing the listener first stops new posts; posts already queued are dropped by their
    // SafePointer.
    state.removeParameterListener (boundIds[osc2DetuneId], listener.get());

    // A drag cut short by destruction still ends its gesture, so each begin the host sees has an
    // end.
    if (dragging && parameter != nullptr)
        parameter->endChangeGesture();

    inlineEditor.close();
    valueChip.reset();
    listener.reset();
}

double DetuneBar::realValue() const
{
    // A missing parameter reads as 0 cents.
    return parameter != nullptr ? realValueOf (*parameter) : 0.0;
}

void DetuneBar::setRealValue (double cents)
{
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    // NaN becomes 0 and is then held to the range: with a range of −50..50, 80 becomes 50.
    const auto held = juce::jlimit ((double) range.start, (double) range.end, std::isnan (cents) ? 0.0 : cents);
    // The normalised value is clamped again in case float conversion lands just outside 0..1.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 ((float) held)));
}

void DetuneBar::refresh()
{
    const auto text = detuneText (realValue());

    if (text != chipText)
    {
        chipText = text;
        valueChip->setText (chipText);
    }

    repaint();
}

juce::Rectangle<int> DetuneBar::trackEditorBounds() const
{
    const int w = getWidth(), h = getHeight();
    // The rectangle sits over the track, 4 px in and 5 px down. At 280 x 32 it is {4, 5, 208, 22},
    // the same width as the track drawn in paint.
    return { 4, 5, juce::jmax (w - juce::jmin (w, 64) - 8, 0), juce::jmax (h - 10, 0) };
}

void DetuneBar::resized()
{
    const int w = getWidth(), h = getHeight();
    // A 56 x 22 chip centred vertically at the right end; at 280 x 32 it is at (224, 5).
    valueChip->setBounds (juce::jmax (w - 56, 0), (h - 22) / 2, 56, 22);
    inlineEditor.setBounds (trackEditorBounds());
}

void DetuneBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // aw is the width left of the 64 px chip column and tw is the track inside it. At 280 px wide,
    // aw is 216 and tw is 208.
    const auto aw = juce::jmax (w - 64.0f, 0.0f);
    const auto tw = juce::jmax (aw - 8.0f, 0.0f);
    const auto th = juce::jmax (h - 10.0f, 0.0f);

    g.setColour (theme::raised);
    g.fillRoundedRectangle (4.0f, 5.0f, tw, th, 2.0f);
    g.setColour (theme::border.withAlpha ((juce::uint8) 82));
    g.drawRoundedRectangle (4.5f, 5.5f, juce::jmax (tw - 1.0f, 0.0f), juce::jmax (th - 1.0f, 0.0f), 2.0f, 1.0f);

    g.setColour (theme::text);
    g.setFont (theme::makeRoleFont (theme::Caption));
    g.drawText (theme::roleText (theme::Caption, "DETUNE"), juce::Rectangle<float> (8.0f, 0.0f, juce::jmax (aw - 16.0f, 0.0f), h),
                juce::Justification::centredLeft, true);

    // At 280 x 32 the track's centre is (108, 16).
    const auto cx = tw * 0.5f + 4.0f;
    const auto cy = th * 0.5f + 5.0f;
    g.fillRect (cx - 0.5f, cy - (th - 3.0f) * 0.5f, 1.0f, th - 3.0f);

    float p = 0.0f;
    if (parameter != nullptr)
    {
        const auto& range = parameter->getNormalisableRange();
        const auto s = (double) range.start, e = (double) range.end;
        // p maps the real value to −1..1 about the middle of the range: with −50..50, 25 cents
        // gives 0.5. An empty range leaves p at 0.
        if (e - s > 0.0)
            p = (float) juce::jlimit (-1.0, 1.0, (realValue() - (s + (e - s) / 2.0)) / ((e - s) / 2.0));
    }

    // With a 208 px track, hw is 102, so p = 0.5 draws a 51 px fill.
    const auto hw = tw * 0.5f - 2.0f;
    g.setColour (theme::accent);
    if (p >= 0.0f)
        g.fillRoundedRectangle (cx, cy - 2.5f, p * hw, 5.0f, 2.5f);
    else
        g.fillRoundedRectangle (cx - std::abs (p) * hw, cy - 2.5f, std::abs (p) * hw, 5.0f, 2.5f);

    // The 12 px thumb is centred on the fill's end.
    const juce::Rectangle<float> thumb (cx + p * hw - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    g.fillEllipse (thumb);
    g.setColour (theme::surface);
    g.drawEllipse (thumb, 2.0f);
}

void DetuneBar::mouseDown (const juce::MouseEvent& event)
{
    if (parameter == nullptr)
        return;

    dragging = true;
    dragStartX = event.getPosition().x;
    // The start is the normalised 0..1 value, so the drag works in the parameter's normalised
    // units.
    dragStartValue = (double) parameter->getValue();
    // The gesture opens on press even if the mouse never moves, and mouseUp closes it.
    parameter->beginChangeGesture();
    repaint();
}

void DetuneBar::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging || parameter == nullptr)
        return;

    const int w = getWidth();
    const int aw = w - juce::jmin (w, 64);
    // Below 9 px the track would be less than 1 px wide and the division below would not give a
    // usable rate.
    if (aw < 9)
        return;

    // The track's width (aw - 8) sweeps the whole range.
    const double n = (double) (event.getPosition().x - dragStartX) / (double) (aw - 8) + dragStartValue;
    // With aw 216, the track is 208 px, and 104 px to the right adds 0.5 of the normalised range.
    parameter->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, n));
}

void DetuneBar::mouseUp (const juce::MouseEvent&)
{
    // A release without a press, as when the parameter is missing, does nothing.
    if (! dragging)
        return;

    dragging = false;
    if (parameter != nullptr)
        parameter->endChangeGesture();
    repaint();
}

void DetuneBar::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A wheel event with no amount is ignored and not passed on.
    if (parameter == nullptr || wheelAmount (wheel) == 0.0)
        return;

    // The knob's share of the range per notch: about 6 cents, a tenth with shift or ctrl.
    writeNormalisedInGesture (*parameter, (double) parameter->getValue() + wheelShare (wheel, e.mods));
}

void DetuneBar::mouseDoubleClick (const juce::MouseEvent&)
{
    beginInlineEdit();
}

void DetuneBar::beginInlineEdit()
{
    if (parameter == nullptr)
        return;

    // The field opens over the track, prefilled with the current whole cents.
    inlineEditor.open (*this, juce::String (juce::roundToInt (realValue())), trackEditorBounds());
}

void DetuneBar::commitInlineEdit (const juce::String& text)
{
    if (parameter == nullptr)
        return;

    // Text without a number commits 0 cents; a number beyond the range is held to it.
    const auto cents = parseTypedValue (text, ValueUnit::cents).value_or (0.0);
    // The typed value is written as one begin, set and end gesture.
    parameter->beginChangeGesture();
    setRealValue (cents);
    parameter->endChangeGesture();
    // Refreshing now updates the chip without waiting for the posted listener update.
    refresh();
}

void DetuneBar::cancelInlineEdit()
{
    // Cancelling only repaints; the parameter is not touched.
    repaint();
}
} // namespace vorrels::ui::widgets

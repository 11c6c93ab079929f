/*
 * Draws the drive stage's transfer curve for the current drive amount and mode, computed with the
 * engine's Saturator. A single listener on both parameters posts a repaint to the message thread.
 * A vertical drag holds one change gesture on drive from press to release, and a double-click
 * opens a field where a value in decibels is typed.
 */
#include "ui/widgets/DriveThumbnail.h"

#include "engine/Saturator.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ParameterValues.h"

#include <array>
#include <cmath>

namespace vorrels::ui::widgets
{
namespace
{
    // Every parameter looked up here by name (DriveThumbnail::parameterIds hands them to the layout check).
    enum BoundId { driveId, driveModeId, numBoundIds };
    // The enum indexes the array, so boundIds[driveModeId] is "driveMode".
    constexpr std::array<const char*, numBoundIds> boundIds { "drive", "driveMode" };
} // namespace

juce::StringArray DriveThumbnail::parameterIds()
{
    return { boundIds.data(), (int) boundIds.size() };
}

// Each call uses a fresh Saturator, so no state carries over from one point to the next.
float driveCurve (int mode, float x, float m)
{
    Saturator stage;
    stage.drive = m;
    stage.lastInput = x; // a still input: the fold shows its plain sine, not the anti-aliased slope

    // A mode outside soft..fold is drawn as soft.
    if (mode < Saturator::soft || mode > Saturator::fold)
        mode = Saturator::soft;

    const float y = stage.shape (mode, x);

    if (mode == Saturator::soft)
    {
        // The soft stage's output falls as 1/m; the picture shows its shape at full height.
        const float end = stage.shape (Saturator::soft, 1.0f);
        // If shape (soft, 1) were 0.5, an output of 0.25 would be drawn at 0.5. A non-positive end
        // leaves y as it is.
        return end > 0.0f ? y / end : y;
    }

    return y;
}

void DriveThumbnail::ParamListener::parameterChanged (const juce::String&, float)
{
    // Posted because the listener may be called off the message thread; the SafePointer drops the
    // repaint if the thumbnail is gone.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DriveThumbnail> (thumbnail)]
                                     {
                                         if (safe != nullptr)
                                             safe->repaint();
                                     });
}

DriveThumbnail::DriveThumbnail (juce::AudioProcessorValueTreeState& s)
    : state (s),
      driveParam (s.getParameter (boundIds[driveId])),
      driveModeParam (s.getParameter (boundIds[driveModeId]))
{
    listener = std::make_unique<ParamListener> (*this);
    state.addParameterListener (boundIds[driveId], listener.get());
    // One listener serves both ids, and any change to either only repaints.
    state.addParameterListener (boundIds[driveModeId], listener.get());

    entry.onCommit = [this] (const juce::String& text) { commitInlineEdit (text); };
    entry.onCancel = [this] { repaint(); };

    setSize (160, 36);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    // A display that is dragged, not typed into: a click on it must not hand the keys to a neighbour.
    setMouseClickGrabsKeyboardFocus (false);
}

DriveThumbnail::~DriveThumbnail()
{
    // Both ids are removed before the listener is destroyed, so it is never called after that.
    if (listener != nullptr)
    {
        state.removeParameterListener (boundIds[driveId], listener.get());
        state.removeParameterListener (boundIds[driveModeId], listener.get());
    }

    // A drag cut short by destruction still ends its gesture.
    if (dragging && driveParam != nullptr)
        driveParam->endChangeGesture();

    entry.close();
    listener.reset();
}

void DriveThumbnail::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    theme::paintWellBackground (g, getLocalBounds(), 2.0f);

    const auto pw = juce::jmax (w - 8.0f, 0.0f);
    const auto ph = juce::jmax (h - 8.0f, 0.0f);
    // Nothing is drawn if the component is 8 px or less in either direction.
    if (pw <= 0.0f || ph <= 0.0f)
        return;

    const double dB = driveParam != nullptr ? realValueOf (*driveParam) : 0.0;
    // Converts dB to a linear gain with a floor of 1: 20 dB gives 10, and −6 dB gives about 0.5,
    // which is held to 1.
    const auto m = (float) juce::jmax (std::pow (10.0, dB / 20.0), 1.0);
    // Rounded and held to 0..2 before being passed on.
    const int mode = driveModeParam != nullptr ? juce::jlimit (0, 2, juce::roundToInt (realValueOf (*driveModeParam))) : 0;

    juce::Path curve;
    for (int i = 0; i < 96; ++i)
    {
        // 96 points across x = −1..1: i = 0 gives −1 and i = 95 gives 1.
        const auto a = (float) i / 95.0f;
        const auto y = juce::jlimit (-1.0f, 1.0f, driveCurve (mode, 2.0f * a - 1.0f, m));
        // y = 1 lands 0.05 of the plot height below its top, so the curve keeps a margin.
        const juce::Point<float> point (4.0f + pw * a, (4.0f + 0.5f * ph) - 0.45f * ph * y);

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    g.setColour (theme::accent);
    g.strokePath (curve, juce::PathStrokeType (1.5f));

    g.setColour (theme::textMuted.withAlpha ((juce::uint8) 102));
    // A half-pixel line marks the zero level.
    g.fillRect (4.0f, 4.0f + 0.5f * ph, pw, 0.5f);
}

void DriveThumbnail::mouseDown (const juce::MouseEvent& event)
{
    if (driveParam == nullptr)
        return;

    dragging = true;
    pressY = event.getPosition().y;
    // Normalised 0..1 start value.
    pressValue = driveParam->getValue();
    driveParam->beginChangeGesture();
}

void DriveThumbnail::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging || driveParam == nullptr)
        return;

    // 200 px of upward travel cover the whole range.
    const double value = (double) pressValue + (double) (pressY - event.getPosition().y) / 200.0;
    // 100 px up from a press at 0.2 gives 0.7; the result is held to 0..1.
    driveParam->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
}

void DriveThumbnail::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    if (driveParam != nullptr)
        driveParam->endChangeGesture();
}

void DriveThumbnail::mouseDoubleClick (const juce::MouseEvent&)
{
    if (driveParam == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    // The field is prefilled with the value to one decimal and inset 4 px across and 6 px down.
    entry.open (*this, juce::String (realValueOf (*driveParam), 1),
                { 4, 6, juce::jmax (w - 8, 0), juce::jmax (h - 12, 0) }, 0.3f);
}

void DriveThumbnail::commitInlineEdit (const juce::String& text)
{
    if (driveParam != nullptr)
    {
        // Text without a number sets the lowest drive; a number beyond the range is held to it.
        const auto& range = driveParam->getNormalisableRange();
        const auto typed = parseTypedValue (text, ValueUnit::decibels).value_or (0.0);
        // A typed number outside the range is held to its nearest end before it is written.
        const auto dB = juce::jlimit ((double) range.start, (double) range.end, typed);
        writeNormalisedInGesture (*driveParam, (double) range.convertTo0to1 ((float) dB));
    }

    // Repainted at once rather than waiting for the posted listener update.
    repaint();
}
} // namespace vorrels::ui::widgets

#include "ui/widgets/LfoPreviewStrip.h"
#include "ui/widgets/Visibility.h"
#include "ui/widgets/LfoParameterIds.h"

#include "engine/Lfo.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/ParameterValues.h"

#include <array>
#include <cmath>

namespace vorrels::ui::widgets
{
using namespace lfoParameters;

juce::StringArray LfoPreviewStrip::parameterIds()
{
    return { boundIds.data(), (int) boundIds.size() };
}

float lfoPreviewShape (int shape, double u)
{
    const auto cyclePosition = u - std::floor (u);

    switch (shape)
    {
        case 1:
            return (float) (std::abs (cyclePosition - 0.5) * 4.0 - 1.0);

        case 2:
            return cyclePosition < 0.5 ? 1.0f : -1.0f;

        case 3:
        {
            // One held level per cycle: a fixed integer scramble of the cycle number (mod 16).
            auto n = (juce::uint32) ((juce::int64) std::floor (u) & 15);
            n = (n + 1u) * 0x9E3779B1u;
            n ^= n >> 15;
            n *= 0x85EBCA77u;
            n ^= n >> 13;
            return (float) (n & 0xffffu) / 32767.5f - 1.0f;
        }

        default:
            return std::sin (6.2831855f * (float) u);
    }
}

LfoPreviewStrip::LfoPreviewStrip (juce::AudioProcessorValueTreeState& s)
    : state (s),
      rateParam (s.getParameter (boundIds[lfo1RateId])),
      depthParam (s.getParameter (boundIds[lfo1DepthId])),
      shapeParam (s.getParameter (boundIds[lfo1ShapeId])),
      syncParam (s.getParameter (boundIds[lfo1SyncId])),
      bpmParam (s.getParameter (boundIds[lfoSyncBpmId]))
{
    setSize (280, 70);
    // A display that is dragged, not typed into: a click on it must not hand the keys to a neighbour.
    setMouseClickGrabsKeyboardFocus (false);
    shown = wouldDraw();
    state.addParameterListener (boundIds[lfo1DepthId], this);
    state.addParameterListener (boundIds[lfo1ShapeId], this);
    followDepth();
}

LfoPreviewStrip::~LfoPreviewStrip()
{
    state.removeParameterListener (boundIds[lfo1DepthId], this);
    state.removeParameterListener (boundIds[lfo1ShapeId], this);
    cancelPendingUpdate();
    stopTimer();

    if (dragging)
    {
        rateParam->endChangeGesture();
        depthParam->endChangeGesture();
    }
}

double LfoPreviewStrip::currentRateHz() const
{
    double rate = rateParam != nullptr ? realValueOf (*rateParam) : 1.0;

    if (syncParam != nullptr && juce::roundToInt (realValueOf (*syncParam)) == 1)
    {
        const double bpm = bpmParam != nullptr ? realValueOf (*bpmParam) : 120.0;
        const double beats = rateParam != nullptr
                                 ? (double) syncDivisionBeats (juce::jlimit (0.0f, 1.0f, rateParam->getValue()))
                                 : 0.5;
        rate = beats > 0.0 ? bpm / 60.0 / beats : 0.0;
    }

    return rate;
}

bool LfoPreviewStrip::isOnScreen() const
{
    return isShownOnScreen (*this);
}

LfoPreviewStrip::Drawn LfoPreviewStrip::wouldDraw() const
{
    Drawn next;
    next.shape = shapeParam != nullptr ? juce::roundToInt (realValueOf (*shapeParam)) : 0;
    next.depth = depthParam != nullptr ? depthParam->getValue() : 0.5f;
    // A silent LFO's faint wave stands still where it was.
    next.phase = next.faint() ? shown.phase : phase;
    return next;
}

bool LfoPreviewStrip::differsVisibly (const Drawn& next) const
{
    if (next.shape != shown.shape || next.depth != shown.depth)
        return true;

    // Two cycles span the plot; the wave repeats every 16 cycles at most. A shift under a quarter
    // pixel is not worth a repaint: slow rates repaint every few ticks instead of every tick.
    auto cycles = std::abs (next.phase - shown.phase);
    cycles = juce::jmin (cycles, 16.0f - cycles);
    const auto plotWidth = (float) juce::jmax (getWidth() - 16, 0);
    return cycles * plotWidth * 0.5f >= 0.25f;
}

void LfoPreviewStrip::followDepth()
{
    if (wouldDraw().faint())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (tickMs);
}

void LfoPreviewStrip::parameterChanged (const juce::String&, float)
{
    // Any thread: only post.
    triggerAsyncUpdate();
}

void LfoPreviewStrip::handleAsyncUpdate()
{
    followDepth();

    const auto next = wouldDraw();
    if (differsVisibly (next) && isOnScreen())
    {
        shown = next;
        repaint();
    }
}

bool LfoPreviewStrip::advance()
{
    // One tick is 1/30 s of preview time.
    phase += (float) (currentRateHz() / 30.0);
    while (phase > 16.0f)
        phase -= 16.0f;

    const auto next = wouldDraw();
    const bool changed = differsVisibly (next) && isOnScreen();
    if (changed)
    {
        shown = next;
        repaint();
    }

    // The last tick before the wave stands still has shown it where it stays.
    if (next.faint())
        stopTimer();

    return changed;
}

void LfoPreviewStrip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    theme::paintWellBackground (g, getLocalBounds(), 4.0f);

    const auto pw = juce::jmax (w - 16.0f, 0.0f);
    if (pw <= 0.0f)
        return;

    const auto ph = juce::jmax (h - 16.0f, 0.0f);
    const auto cy = 8.0f + 0.5f * ph;
    const auto amplitude = 0.4f * ph;
    // The shape and depth as they are now (a repaint from elsewhere shows them), at the phase the
    // timer last chose to show.
    auto drawn = wouldDraw();
    drawn.phase = shown.phase;
    const bool faint = drawn.faint();
    const float d = faint ? 0.22f : drawn.depth; // a silent LFO still shows its shape, faintly

    g.setColour (theme::border.withAlpha ((juce::uint8) 46));
    g.drawLine (8.0f, cy, pw + 8.0f, cy, 1.0f);

    juce::Path wave;
    for (int i = 0; i < 256; ++i)
    {
        const auto t = (float) i / 255.0f;
        const auto point = juce::Point<float> (8.0f + pw * t,
                                               cy - d * lfoPreviewShape (drawn.shape, (double) drawn.phase + 2.0 * t) * amplitude);
        if (i == 0)
            wave.startNewSubPath (point);
        else
            wave.lineTo (point);
    }

    const auto colour = theme::sourceColour ("lfo1");
    g.setColour (faint ? colour.withAlpha ((juce::uint8) 87) : colour);
    g.strokePath (wave, juce::PathStrokeType (faint ? 1.0f : 1.5f));
}

void LfoPreviewStrip::mouseDown (const juce::MouseEvent& event)
{
    if (rateParam == nullptr || depthParam == nullptr)
        return;

    dragging = true;
    pressPosition = event.getPosition();
    pressRate = rateParam->getValue();
    pressDepth = depthParam->getValue();
    rateParam->beginChangeGesture();
    depthParam->beginChangeGesture();
}

void LfoPreviewStrip::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging || rateParam == nullptr || depthParam == nullptr)
        return;

    const auto position = event.getPosition();
    const double rate = (double) pressRate + (double) (position.x - pressPosition.x) / 240.0;
    const double depth = (double) pressDepth + (double) (pressPosition.y - position.y) / 200.0;
    rateParam->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, rate));
    depthParam->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, depth));
}

void LfoPreviewStrip::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    if (rateParam != nullptr)
        rateParam->endChangeGesture();
    if (depthParam != nullptr)
        depthParam->endChangeGesture();
}
} // namespace vorrels::ui::widgets

/*
 * Draws the filter's response and envelope and turns drags on them into parameter changes. The
 * constructor looks up eight parameters by name and attaches a listener that only posts refresh()
 * to the message loop. refresh() compares normalised values with lastValues and rebuilds the two
 * response paths when a filter parameter changed; paint() draws the grid, labels, those paths and
 * the envelope and handles straight from the parameters. mouseDown picks a handle and beginDrag
 * opens its change gestures, mouseDrag writes values, and mouseUp or the destructor closes them;
 * plotArea, set in resized(), underlies every mapping.
 */
#include "ui/widgets/FilterResponseStrip.h"

#include "ui/theme/Theme.h"
#include "ui/widgets/CardParts.h"
#include "ui/widgets/ParameterValues.h"

#include <algorithm>
#include <cmath>

namespace vorrels::ui::widgets
{
namespace
{
// Every parameter looked up here by name (FilterResponseStrip::parameterIds hands them to the layout check).
const char* const boundIds[] = { "filterCutoff", "filterReso", "filterEnvAmount", "filterModel",
                                 "filterAttack", "filterDecay", "filterSustain", "filterRelease" };

// Log frequency axis: x runs over log10(20) to log10(20000), a span of three decades.
constexpr float lowestHz = 20.0f, highestHz = 20000.0f;
const float logLowest = std::log10 (lowestHz);
const float logSpan = std::log10 (highestHz) - std::log10 (lowestHz);

constexpr float bottomDb = -36.0f, dbSpan = 48.0f;  // the plot runs from -36 dB up to +12 dB
constexpr float staleDifference = 0.00001f;         // smaller normalised changes are ignored
// Curve samples, spaced evenly on the log axis from 20 Hz to 20 kHz.
constexpr int curvePoints = 96;
constexpr double envelopeDragTravel = 200.0;        // px of vertical travel for the whole range
constexpr float cutoffGrabRadius = 8.0f, envelopeGrabRadius = 12.0f;
constexpr float cutoffHandleRadius = 6.0f, cutoffRingWidth = 2.0f, envelopeHandleRadius = 4.0f;
constexpr int choiceTravel = 3;                     // px a press on stacked handles moves before one is chosen
} // namespace

juce::StringArray FilterResponseStrip::parameterIds()
{
    // The order of boundIds is shared with the constructor's slots and refresh()'s params array,
    // where indices 0 to 3 feed the response curves and 4 to 7 the envelope.
    return { boundIds, (int) std::size (boundIds) };
}

void FilterResponseStrip::ParamListener::parameterChanged (const juce::String&, float)
{
    // Any thread: only post the refresh.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<FilterResponseStrip> (strip)]
    {
        // The SafePointer lets a message that arrives after the strip is destroyed do nothing.
        if (auto* s = safe.getComponent())
            s->refresh();
    });
}

FilterResponseStrip::FilterResponseStrip (juce::AudioProcessorValueTreeState& s) : state (s)
{
    // Same order as boundIds; an id the state lacks leaves its pointer null, and every reader
    // checks for null.
    juce::RangedAudioParameter** slots[] = { &cutoffParam, &resoParam, &envAmountParam, &modelParam,
                                              &attackParam, &decayParam, &sustainParam, &releaseParam };
    for (int i = 0; i < numParams; ++i)
        *slots[i] = state.getParameter (boundIds[i]);

    // -1 lies outside the normalised 0..1 range, so the first refresh() sees every value as
    // changed.
    lastValues.fill (-1.0f);
    listener = std::make_unique<ParamListener> (*this);
    for (auto* id : boundIds)
        state.addParameterListener (id, listener.get());

    setSize (580, 100);
    // A display that is dragged, not typed into: a click on it must not hand the keys to a neighbour.
    setMouseClickGrabsKeyboardFocus (false);
}

FilterResponseStrip::~FilterResponseStrip()
{
    for (auto* id : boundIds)
        state.removeParameterListener (id, listener.get());

    // A strip destroyed mid-drag still closes the gesture it opened.
    if (auto* p = parameterForMode (dragMode))
        p->endChangeGesture();
    // A cutoff drag also opened a resonance gesture, so both are closed.
    if (dragMode == cutoffDrag && resoParam != nullptr)
        resoParam->endChangeGesture();

    cutoffCurve.clear();
    envelopeCurve.clear();
    listener.reset();
}

//==============================================================================
float FilterResponseStrip::normalised (const juce::RangedAudioParameter* p) noexcept
{
    return p != nullptr ? p->getValue() : 0.0f;
}

float FilterResponseStrip::parameterRealValue (const juce::RangedAudioParameter* p) noexcept
{
    return p != nullptr ? (float) realValueOf (*p) : 0.0f;
}

// Only the parameter whose gesture value is stored; a cutoff drag's resonance is handled by the
// callers, and noDrag or stackedHandle values give null.
juce::RangedAudioParameter* FilterResponseStrip::parameterForMode (int mode) const noexcept
{
    switch (mode)
    {
        case cutoffDrag:  return cutoffParam;
        case attackDrag:  return attackParam;
        case decayDrag:   return decayParam;
        case sustainDrag: return sustainParam;
        case releaseDrag: return releaseParam;
        default:          return nullptr;
    }
}

float FilterResponseStrip::frequencyToX (float hz) const noexcept
{
    // Example: 1 kHz gives t = (3 - 1.301) / 3 ≈ 0.566 of the width; frequencies outside 20 Hz to
    // 20 kHz pin to the edges.
    const float t = (std::log10 (hz) - logLowest) / logSpan;
    return (float) plotArea.getX() + (float) plotArea.getWidth() * juce::jlimit (0.0f, 1.0f, t);
}

float FilterResponseStrip::xToFrequency (float x) const noexcept
{
    // The width floor of 1 keeps an empty plot from dividing by zero.
    const float t = juce::jlimit (0.0f, 1.0f, (x - (float) plotArea.getX()) / (float) std::max (plotArea.getWidth(), 1));
    return std::pow (10.0f, logLowest + logSpan * t);
}

float FilterResponseStrip::dbToY (float db) const noexcept
{
    const float ph = (float) plotArea.getHeight();
    // Example: 0 dB gives (0 + 36) / 48 = 0.75, a quarter of the height below the top; -36 dB is
    // the bottom edge and +12 dB the top.
    return (float) plotArea.getY() + ph - ph * juce::jlimit (0.0f, 1.0f, (db - bottomDb) / dbSpan);
}

juce::Point<float> FilterResponseStrip::cutoffHandlePosition() const noexcept
{
    if (cutoffParam == nullptr || plotArea.isEmpty())
        return {};

    const float ph = (float) plotArea.getHeight();
    // x follows the cutoff in Hz, y the normalised resonance: 0 on the bottom edge, 1 on the top;
    // with no cutoff or an empty plot the handle is at the origin.
    return { frequencyToX (parameterRealValue (cutoffParam)), (float) plotArea.getY() + ph - ph * normalised (resoParam) };
}

std::array<FilterResponseStrip::FrequencyLabel, 5> FilterResponseStrip::frequencyLabels() const
{
    using namespace vorrels::ui::theme;
    const std::pair<float, const char*> labels[] = { { 20.0f, "20" }, { 100.0f, "100" }, { 1000.0f, "1k" },
                                                     { 10000.0f, "10k" }, { 20000.0f, "20k" } };

    // Below the reach of the cutoff handle, which at resonance 0 hangs over the plot's bottom edge (at
    // 20 kHz in the start-up sound), but inside the strip; centred under their frequency, and kept
    // inside the strip sideways too: "20" and "20k" sit at its edges.
    constexpr int boxHeight = 12;
    // ceil(6 + 1) = 7 px below the plot, clamped so the 12 px box ends at least one pixel above
    // the strip's bottom.
    const int handleReach = (int) std::ceil (cutoffHandleRadius + cutoffRingWidth / 2.0f);
    const int y = std::min (plotArea.getBottom() + handleReach, getHeight() - boxHeight - 1);

    std::array<FrequencyLabel, 5> result;
    for (size_t i = 0; i < result.size(); ++i)
    {
        const auto text = roleText (Caption, labels[i].second);
        const int width = std::max (32, textWidth (Caption, text) + 2);
        // At least 32 px wide, centred on its frequency, then shifted to stay between 0 and the
        // strip's right edge.
        const int x = juce::jlimit (0, std::max (getWidth() - width, 0), (int) frequencyToX (labels[i].first) - width / 2);
        result[i] = { text, { x, y, width, boxHeight } };
    }
    return result;
}

std::array<juce::Point<float>, 4> FilterResponseStrip::envelopeHandlePositions() const noexcept
{
    if (plotArea.isEmpty())
        return {};

    const auto valueOr = [] (const juce::RangedAudioParameter* p, float fallback)
    { return p != nullptr ? p->getValue() : fallback; };

    // These defaults are used only for a parameter the state lacks.
    const float a = valueOr (attackParam, 0.1f), d = valueOr (decayParam, 0.2f);
    const float s = valueOr (sustainParam, 0.6f), r = valueOr (releaseParam, 0.3f);
    // Example: a 0.1, d 0.2, r 0.3 give total 1.6, so attack takes 6.25% of the width and sustain
    // 62.5%; the four segments always sum to the full width, which puts the release handle in the
    // bottom-right corner.
    const float total = a + d + 1.0f + r; // the sustain segment always takes 1 / total of the width
    const float px = (float) plotArea.getX(), py = (float) plotArea.getY();
    const float pw = (float) plotArea.getWidth(), ph = (float) plotArea.getHeight();

    const juce::Point<float> attack { px + pw * a / total, py };
    const juce::Point<float> decay { attack.x + pw * d / total, py + ph * (1.0f - s) };
    const juce::Point<float> sustain { decay.x + pw / total, decay.y };
    const juce::Point<float> release { sustain.x + pw * r / total, py + ph };
    return { attack, decay, sustain, release };
}

//==============================================================================
float FilterResponseStrip::responseMagnitude (int model, float f, float fc, float q) noexcept
{
    // x is the frequency relative to the cutoff; the 1 Hz floor on fc keeps the ratio finite.
    const float x = f / std::max (fc, 1.0f);

    if (model == 3)
    {
        // Phase: three notches at half, at and at twice the cutoff, deeper and narrower with resonance.
        float g = 1.0f;
        for (float k : { 0.5f, 1.0f, 2.0f })
        {
            const float l = std::log (std::max (x / k, 0.0001f));
            // At x = k the notch multiplies by 1 - (0.25 + 0.65q): 0.75 at q 0, 0.1 at q 1.
            g *= 1.0f - (0.25f + 0.65f * q) * std::exp (-(3.5f + 6.5f * q) * l * l);
        }
        return g;
    }

    // The low-pass models: 24 dB per octave with a resonance bump at the cutoff, its height by model.
    const float peak = model == 1 ? 5.0f : (model == 2 ? 3.25f : 4.0f);
    const float l = std::log (std::max (x, 0.0001f));
    // At the cutoff, x = 1: 0.707 plus peak * q, so model 0 at q 1 reaches 4.707, about +13.5 dB,
    // above the plot's top and clamped there by dbToY.
    return 1.0f / std::sqrt (1.0f + std::pow (x, 8.0f)) + peak * q * std::exp (-6.0f * l * l);
}

void FilterResponseStrip::buildResponseCurve (juce::Path& path, float fc, float q, int model) const
{
    path.clear();
    path.preallocateSpace (3 * curvePoints);

    for (int i = 0; i < curvePoints; ++i)
    {
        // i = 0 gives 20 Hz and i = 95 gives 20 kHz.
        const float f = std::pow (10.0f, logLowest + ((float) i / (float) (curvePoints - 1)) * logSpan);
        const float g = responseMagnitude (model, f, fc, q);
        // The gain floor of 0.0001 (-80 dB) keeps log10 finite; dbToY then pins such points to the
        // bottom edge.
        const juce::Point<float> p { frequencyToX (f), dbToY (20.0f * std::log10 (std::max (g, 0.0001f))) };

        if (i == 0)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
    }
}

bool FilterResponseStrip::refresh()
{
    const juce::RangedAudioParameter* params[] = { cutoffParam, resoParam, envAmountParam, modelParam,
                                                   attackParam, decayParam, sustainParam, releaseParam };
    std::array<float, numParams> now {};
    for (int i = 0; i < numParams; ++i)
        now[(size_t) i] = normalised (params[i]);

    const auto differs = [&] (int i) { return std::abs (now[(size_t) i] - lastValues[(size_t) i]) >= staleDifference; };
    // Empty paths also count as stale, so after resized() clears them, or while the plot was
    // empty, the next call rebuilds them.
    const bool curvesStale = differs (0) || differs (1) || differs (2) || differs (3) || cutoffCurve.isEmpty()
                             || envelopeCurve.isEmpty();
    const bool envelopeStale = differs (4) || differs (5) || differs (6) || differs (7);

    if (! curvesStale && ! envelopeStale)
        return false;

    // Stored even when the plot is empty; the curves then stay empty, so a later call still
    // rebuilds them.
    lastValues = now;

    if (curvesStale && ! plotArea.isEmpty())
    {
        const float fc = parameterRealValue (cutoffParam);
        const float q = parameterRealValue (resoParam);
        const float e = parameterRealValue (envAmountParam);
        // The model is the rounded real value of its parameter.
        const int model = juce::roundToInt (parameterRealValue (modelParam));
        buildResponseCurve (cutoffCurve, fc, q, model);
        // The envelope curve's cutoff is fc moved by e / 12 octaves: at 1000 Hz, e = 24 gives 4000
        // Hz; the result is clamped to 20 Hz to 20 kHz.
        buildResponseCurve (envelopeCurve, juce::jlimit (lowestHz, highestHz, fc * std::pow (2.0f, e / 12.0f)), q, model);
    }

    // Repaints also when only the envelope changed, since paint() reads the envelope from the
    // parameters.
    repaint();
    return true;
}

void FilterResponseStrip::resized()
{
    const int w = getWidth(), h = getHeight();
    const int plotH = std::max (h - 16, 0);
    // Example: at 580 x 100, plotH is 84 and the plot is (8, 8, 564, 72).
    plotArea = { 8, 8, std::max (w - 16, 0), plotH - std::min (plotH, 12) }; // 12 px under it for the labels
    // Clearing makes refresh() treat the curves as stale and rebuild them at the new size.
    cutoffCurve.clear();
    envelopeCurve.clear();
    refresh(); // the curves at the new size
}

//==============================================================================
void FilterResponseStrip::paint (juce::Graphics& g)
{
    using namespace vorrels::ui::theme;

    theme::paintWellBackground (g, getLocalBounds(), 4.0f);

    if (plotArea.isEmpty())
        return;

    const float px = (float) plotArea.getX(), py = (float) plotArea.getY();
    const float pw = (float) plotArea.getWidth(), ph = (float) plotArea.getHeight();

    {
        juce::Graphics::ScopedSaveState clip (g);
        // The grid is clipped to the plot; the labels below it are drawn unclipped.
        g.reduceClipRegion (plotArea);

        g.setColour (border.withAlpha ((juce::uint8) 36));
        for (float db : { -24.0f, -12.0f, 0.0f, 12.0f })
            g.drawHorizontalLine ((int) dbToY (db), px, px + pw);

        for (int k = 1; k <= 4; ++k)
        {
            for (int j = 1; j <= 9; ++j)
            {
                // Candidates run from 10 Hz to 90 kHz; only 20 Hz to 20 kHz is drawn, decades and
                // both ends strongest, 2x and 5x lines medium.
                const float f = (float) j * std::pow (10.0f, (float) k);
                if (f < lowestHz || f > highestHz)
                    continue;

                const bool strong = j == 1 || f == lowestHz || f == highestHz;
                g.setColour (border.withAlpha (strong ? 0.28f : (j == 2 || j == 5 ? 0.18f : 0.1f)));
                g.fillRect ((float) juce::roundToInt (frequencyToX (f)), py, 1.0f, ph);
            }
        }
    }

    g.setColour (textMuted);
    g.setFont (makeRoleFont (Caption));
    for (const auto& label : frequencyLabels())
        g.drawText (label.text, label.box, juce::Justification::centred, true);

    // The envelope curve is drawn only when the envelope amount exceeds 0.01 in magnitude.
    if (envAmountParam != nullptr && std::abs (parameterRealValue (envAmountParam)) > 0.01f)
    {
        g.setColour (modulation.withAlpha ((juce::uint8) 115));
        g.strokePath (envelopeCurve, juce::PathStrokeType (1.0f));
    }

    g.setColour (accent);
    g.strokePath (cutoffCurve, juce::PathStrokeType (1.5f));

    const auto handles = envelopeHandlePositions();
    juce::Path envelope;
    // The envelope line starts at the plot's bottom-left corner and joins the four handles.
    envelope.startNewSubPath (px, py + ph);
    for (auto p : handles)
        envelope.lineTo (p);

    juce::Path dashed;
    const float dashes[] = { 4.0f, 3.0f };
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, envelope, dashes, 2);
    g.setColour (modulation.withAlpha ((juce::uint8) 217));
    g.fillPath (dashed);

    g.setColour (modulation);
    for (auto p : handles)
        g.fillEllipse (p.x - envelopeHandleRadius, p.y - envelopeHandleRadius, 2.0f * envelopeHandleRadius,
                      2.0f * envelopeHandleRadius);

    const auto c = cutoffHandlePosition();
    g.setColour (accent);
    // A 12 px disc with a 2 px ring in the surface colour.
    const auto handle = juce::Rectangle<float> (2.0f * cutoffHandleRadius, 2.0f * cutoffHandleRadius).withCentre (c);
    g.fillEllipse (handle);
    g.setColour (surface);
    g.drawEllipse (handle, cutoffRingWidth);
}

//==============================================================================
int FilterResponseStrip::envelopeHandleAt (juce::Point<float> p) const
{
    const auto handles = envelopeHandlePositions();
    int nearest = noDrag;
    float nearestDistance = envelopeGrabRadius;

    for (int i = 0; i < 4; ++i)
    {
        const float d = p.getDistanceFrom (handles[(size_t) i]);
        // Takes the closest handle within the grab radius; on equal distances the earlier handle
        // keeps it.
        if (d <= nearestDistance && (nearest == noDrag || d < nearestDistance))
        {
            nearest = attackDrag + i;
            nearestDistance = d;
        }
    }

    return nearest;
}

int FilterResponseStrip::handleAt (juce::Point<int> position) const
{
    const auto p = position.toFloat();

    // The cutoff handle wins over any envelope handle within reach of the same press.
    if (p.getDistanceFrom (cutoffHandlePosition()) <= cutoffGrabRadius)
        return cutoffDrag;

    return envelopeHandleAt (p);
}

int FilterResponseStrip::handleBeneathCutoff (juce::Point<int> position) const
{
    const auto c = cutoffHandlePosition();

    if (position.toFloat().getDistanceFrom (c) > cutoffGrabRadius)
        return noDrag;

    const int mode = envelopeHandleAt (position.toFloat());

    // A stack needs the press within reach of the cutoff handle, an envelope handle within reach
    // of the press, and that handle within 8 px of the cutoff handle's centre.
    if (mode == noDrag || envelopeHandlePositions()[(size_t) (mode - attackDrag)].getDistanceFrom (c) > cutoffGrabRadius)
        return noDrag;

    return mode;
}

// pressValue is used only by the relative envelope drags; a cutoff drag follows the pointer's
// absolute position.
void FilterResponseStrip::beginDrag (int mode)
{
    dragMode = mode;

    if (auto* p = parameterForMode (dragMode))
    {
        pressValue = p->getValue();
        p->beginChangeGesture();
    }

    if (dragMode == cutoffDrag && resoParam != nullptr)
        resoParam->beginChangeGesture();
}

void FilterResponseStrip::mouseDown (const juce::MouseEvent& e)
{
    // mouseUp closes any open gestures and clears both states before the new press.
    if (dragMode != noDrag || stackedHandle != noDrag) // a second press before the release: close the first drag
        mouseUp (e);

    pressPosition = e.getPosition();

    // With no plot the press is recorded but no drag begins.
    if (plotArea.isEmpty())
        return;

    // An envelope handle hidden under the cutoff handle (the release handle sits in the bottom-right
    // corner, where the cutoff handle rests at 20 kHz without resonance) would never be reached: on
    // such a stack the first movement chooses, up or down the envelope handle, sideways the cutoff.
    stackedHandle = handleBeneathCutoff (pressPosition);

    // A press on no handle gives noDrag, which opens no gesture.
    if (stackedHandle == noDrag)
        beginDrag (handleAt (pressPosition));
}

void FilterResponseStrip::mouseDrag (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();

    if (stackedHandle != noDrag)
    {
        const auto moved = pos - pressPosition;

        // Waits until either axis moved 3 px: (1, -2) waits, (2, -3) chooses.
        if (std::max (std::abs (moved.x), std::abs (moved.y)) < choiceTravel)
            return;

        // Mostly vertical movement picks the envelope handle; equal or mostly sideways movement
        // picks the cutoff.
        const int chosen = std::abs (moved.y) > std::abs (moved.x) ? stackedHandle : (int) cutoffDrag;
        stackedHandle = noDrag;
        beginDrag (chosen);
    }

    if (dragMode == noDrag || plotArea.isEmpty())
        return;

    if (dragMode == cutoffDrag)
    {
        if (cutoffParam != nullptr)
        {
            const auto& range = cutoffParam->getNormalisableRange();
            // Clamped to the parameter's own range before converting, as the plot reaches 20 Hz to
            // 20 kHz.
            const float hz = juce::jlimit (range.start, range.end, xToFrequency ((float) pos.x));
            cutoffParam->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, cutoffParam->convertTo0to1 (hz)));
        }

        if (resoParam != nullptr)
        {
            // Absolute mapping matching cutoffHandlePosition(): the top edge gives 1, the bottom
            // 0.
            const float q = 1.0f - (float) (pos.y - plotArea.getY()) / (float) plotArea.getHeight();
            resoParam->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, q));
        }
        return;
    }

    if (auto* p = parameterForMode (dragMode))
    {
        // Relative to the press: pressValue 0.3 dragged 50 px up gives 0.3 + 50 / 200 = 0.55.
        const double v = (double) pressValue + (double) (pressPosition.y - pos.y) / envelopeDragTravel;
        p->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, v));
    }
}

void FilterResponseStrip::mouseUp (const juce::MouseEvent&)
{
    // Also reached from mouseDown, to close a drag that a second press interrupted.
    if (auto* p = parameterForMode (dragMode))
        p->endChangeGesture();

    if (dragMode == cutoffDrag && resoParam != nullptr)
        resoParam->endChangeGesture();

    dragMode = noDrag;
    stackedHandle = noDrag;
}
} // namespace vorrels::ui::widgets

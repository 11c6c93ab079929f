/*
 * Draws an envelope outline from four parameters' normalised values and, when tall enough, shows
 * four knobs bound to them. The height picks one of three layouts: under 52 px it shows the
 * outline only, from 52 to 124 px the knobs only, and from 125 px the outline in a band above the
 * knobs; resized and paint must agree on these limits. Parameter listeners only post an async
 * update; refresh then compares the values with shownValues and repaints the band when something
 * moved.
 */
#include "ui/widgets/AdsrRow.h"

#include "ui/theme/Theme.h"

#include <cmath>

namespace vorrels::ui::widgets
{
AdsrRow::AdsrRow (juce::AudioProcessorValueTreeState& s, const juce::String& attackId, const juce::String& decayId,
                  const juce::String& sustainId, const juce::String& releaseId)
    : state (s), ids { attackId, decayId, sustainId, releaseId }
{
    const char* const captions[] = { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };

    for (size_t i = 0; i < 4; ++i)
    {
        // An unknown id gives a null pointer here, which refresh reads as 0.
        params[i] = state.getParameter (ids[(int) i]);
        knobs[i] = std::make_unique<KnobWidget> (0, false, false);
        knobs[i]->setCaption (captions[i]);
        addAndMakeVisible (*knobs[i]);
        attachments[i] = std::make_unique<KnobAttachment> (state, ids[(int) i], *knobs[i]);
    }

    // Listeners are added only after the knobs and attachments exist, and the first refresh fills
    // shownValues, which start at -1, so it always counts as a change.
    setSize (280, 141);
    for (const auto& id : ids)
        state.addParameterListener (id, this);
    refresh();
}

AdsrRow::~AdsrRow()
{
    // Listeners are removed first so no new update can be posted, then any update already posted
    // is cancelled before members go away.
    for (const auto& id : ids)
        state.removeParameterListener (id, this);
    cancelPendingUpdate();
    // Attachments are released while their knobs still exist.
    for (auto& attachment : attachments)
        attachment.reset();
}

void AdsrRow::resized()
{
    const int w = getWidth(), h = getHeight();
    const int W = juce::jmax (w - 16, 0);

    if (h < 52)
    {
        for (auto& knob : knobs)
        {
            knob->setVisible (false);
            knob->setBounds ({});
        }
        return;
    }

    int y = 0, knobHeight = h;
    if (h >= 125)
    {
        const int H = juce::jmax (h - 16, 0);
        // The band grows first, up to 32 px, while the knobs stay 85 px high. Example: h 141 gives
        // H 125, E 32, gap 8, y 48 and knobs 85 high; h 125 gives E 16, y 32 and again 85.
        const int E = juce::jmin (H, juce::jmin (H - 93, 32));
        const int gap = juce::jmin (H - E, 8);
        y = E + gap + 8;
        knobHeight = H - E - gap;
    }

    int x = 8, remaining = W;
    for (auto& knob : knobs)
    {
        // Each knob gets W / 4 and the integer remainder stays empty at the right. Example: w 280
        // gives W 264 and four knobs 66 px wide.
        const int width = juce::jmin (W / 4, remaining);
        knob->setVisible (true);
        knob->setBounds (x, y, width, knobHeight);
        x += width;
        remaining -= width;
    }
}

void AdsrRow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const int h = getHeight();

    g.setColour (theme::surface);
    g.fillRoundedRectangle (0.0f, 0.0f, w, (float) h, 2.0f);

    // In the middle layout the knobs fill the height, so no outline is drawn.
    if (h >= 52 && h < 125)
        return;

    // Until the first poll, a typical shape.
    const bool polled = shownValues[0] >= 0.0f && shownValues[1] >= 0.0f && shownValues[2] >= 0.0f && shownValues[3] >= 0.0f;
    const float a = polled ? shownValues[0] : 0.1f;
    const float d = polled ? shownValues[1] : 0.1f;
    const float s = polled ? shownValues[2] : 0.7f;
    const float r = polled ? shownValues[3] : 0.2f;
    // Attack, decay and release take widths in proportion to their values, so the release end
    // always lands at left + U.
    const float T = a + d + 1.0f + r; // the sustain plateau always takes 1 / T of the width

    float left, top, bottom, U, band;
    if (h < 52)
    {
        band = (float) juce::jmax (h - 8, 0);
        U = juce::jmax (w - 12.0f, 0.0f);
        left = 6.0f;
        top = 4.0f;
        bottom = band + 4.0f;
    }
    else
    {
        // The same band height resized gives E. Example: h 141 gives min(125 − 93, 32) = 32, so
        // the outline runs from y 8 to 40.
        band = (float) juce::jmin (juce::jmax (h - 16, 0) - 93, 32);
        U = juce::jmax (w - 16.0f, 0.0f);
        left = 8.0f;
        top = 8.0f;
        bottom = band + 8.0f;
    }

    const float x1 = left + U * a / T;
    const float x2 = x1 + U * d / T;
    const float x3 = x2 + U / T;
    // Sustain 0.7 in a 32 px band puts the plateau 0.3 × 32 = 9.6 px below the top.
    const float sustainY = top + (1.0f - s) * band;

    juce::Path shape;
    shape.startNewSubPath (left, bottom);
    shape.lineTo (x1, top);
    shape.lineTo (x2, sustainY);
    shape.lineTo (x3, sustainY);
    shape.lineTo (x3 + U * r / T, bottom);

    g.setColour (theme::accent);
    g.strokePath (shape, juce::PathStrokeType (1.5f));
}

void AdsrRow::parameterChanged (const juce::String&, float)
{
    // Any thread: only post.
    triggerAsyncUpdate();
}

bool AdsrRow::refresh()
{
    bool changed = false;

    for (size_t i = 0; i < 4; ++i)
    {
        // Compares normalised values, the same scale paint draws with.
        const float value = params[i] != nullptr ? params[i]->getValue() : 0.0f;
        if (std::abs (value - shownValues[i]) > 0.00001f)
        {
            shownValues[i] = value;
            changed = true;
        }
    }

    const int w = getWidth(), h = getHeight();
    // New values are stored even when the component has no size, so the next paint uses them.
    if (! changed || w <= 0 || h <= 0)
        return false;

    // Only the top 40 px is repainted, which covers the tall layout's outline (band 32 + 8 px
    // margin) and leaves the knobs alone.
    repaint (0, 0, w, juce::jmin (h, 40));
    return true;
}
} // namespace vorrels::ui::widgets

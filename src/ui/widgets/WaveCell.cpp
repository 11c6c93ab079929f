/*
 * Gives each waveform of the wave choice list a tooltip text and a line icon, and paints the
 * toggle cell that shows one. Descriptions and icons are looked up by the same item index. The
 * icons are built once into a shared table on the first call to waveIconPath. Each cell copies its
 * icon, scales it evenly to fit inside a 2-pixel margin and centres it before stroking.
 */
#include "ui/widgets/WaveCell.h"

#include "ui/theme/Theme.h"

#include <array>
#include <cmath>

namespace vorrels::ui::widgets
{
juce::String waveDescription (int index)
{
    // "—" is U+2014.
    static const char* const descriptions[] = {
        "Sawtooth \xe2\x80\x94 bright, classic",
        "Square \xe2\x80\x94 hollow, woody",
        "Pulse \xe2\x80\x94 narrow, nasal",
        "Short pulse \xe2\x80\x94 thin, buzzy",
        "Half sine \xe2\x80\x94 soft, dark",
        "Resonant saw \xe2\x80\x94 vocal, formant-y",
        "Resonant triangle \xe2\x80\x94 chimey, glassy",
        "Resonant trapezoid \xe2\x80\x94 hollow formant",
        "Pulse-width modulation \xe2\x80\x94 band-limited rect, duty via PW knob",
    };

    // The cast to int keeps the comparison signed, so a negative index fails the first test
    // instead of wrapping to a large unsigned value.
    if (index < 0 || index >= (int) std::size (descriptions))
        return {};

    return juce::String::fromUTF8 (descriptions[index]);
}

namespace
{
// Icons are drawn in a 28 x 9 box with y = 0.5 as the top line and 8.5 as the bottom, so at scale
// 1 a 1-pixel stroke stays inside the box.
juce::Path makeWaveIcon (int index)
{
    juce::Path p;

    // Each call starts its own subpath, so separate calls give separate strokes; the list must
    // hold at least one point, since its first element is read unchecked.
    const auto polyline = [&p] (std::initializer_list<juce::Point<float>> points)
    {
        auto it = points.begin();
        p.startNewSubPath (*it);
        for (++it; it != points.end(); ++it)
            p.lineTo (*it);
    };

    switch (index)
    {
        case 1:
            polyline ({ { 0, 0.5f }, { 14, 0.5f }, { 14, 8.5f }, { 28, 8.5f } });
            break;

        case 2:
            polyline ({ { 0, 8.5f }, { 7, 8.5f }, { 7, 0.5f }, { 14, 0.5f }, { 14, 8.5f }, { 28, 8.5f } });
            break;

        case 3:
            polyline ({ { 0, 8.5f }, { 4, 8.5f }, { 4, 0.5f }, { 10, 0.5f }, { 10, 8.5f }, { 18, 8.5f },
                        { 18, 0.5f }, { 24, 0.5f }, { 24, 8.5f }, { 28, 8.5f } });
            break;

        case 4:
            p.startNewSubPath (0, 8.5f);
            p.lineTo (4, 8.5f);
            p.cubicTo (8, 8.5f, 8, 0.5f, 14, 0.5f);
            p.cubicTo (20, 0.5f, 20, 8.5f, 24, 8.5f);
            p.lineTo (28, 8.5f);
            break;

        // A falling ramp with small tent ripples sitting on it; y maps an x onto the ramp, e.g. x
        // = 14 gives 14 / 28 * 8 + 0.5 = 4.5.
        case 5:
        {
            polyline ({ { 0, 0.5f }, { 28, 8.5f } });
            const auto y = [] (float v) { return v / 28.0f * 8.0f + 0.5f; };
            for (int x = 0; x <= 24; x += 4)
            {
                const auto fx = (float) x;
                polyline ({ { fx, y (fx) }, { fx + 2, y (fx + 4) }, { fx + 4, y (fx) } });
            }
            break;
        }

        case 6:
            polyline ({ { 0, 8.5f }, { 14, 0.5f }, { 28, 8.5f } });
            for (int x = 0; x <= 24; x += 4)
            {
                const auto fx = (float) x;
                // Each ripple's peak lies on the triangle's line: fx = 0 gives |2 - 14| / 14 * 8 +
                // 0.5 ≈ 7.36.
                polyline ({ { fx, 4.5f }, { fx + 2, std::abs (fx + 2 - 14) / 14.0f * 8.0f + 0.5f }, { fx + 4, 4.5f } });
            }
            break;

        case 7:
            polyline ({ { 0, 8.5f }, { 8, 0.5f }, { 20, 0.5f }, { 28, 8.5f } });
            for (int x = 2; x <= 22; x += 4)
            {
                const auto fx = (float) x;
                polyline ({ { fx, 4.5f }, { fx + 2, 1.5f }, { fx + 4, 4.5f } });
            }
            break;

        case 8:
            polyline ({ { 0, 0.5f }, { 10, 0.5f }, { 10, 8.5f }, { 28, 8.5f } });
            break;

        default:
            polyline ({ { 0, 0.5f }, { 28, 8.5f }, { 28, 0.5f } });
            break;
    }

    return p;
}
} // namespace

const juce::Path& waveIconPath (int index)
{
    // The static lambda runs once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const auto icons = []
    {
        std::array<juce::Path, 9> all;
        for (int i = 0; i < (int) all.size(); ++i)
            all[(size_t) i] = makeWaveIcon (i);
        return all;
    }();

    // Any index outside 1..8 falls back to slot 0, which holds the sawtooth from the default case.
    return icons[(size_t) (index >= 1 && index <= 8 ? index : 0)];
}

WaveCell::WaveCell (int index)
    : juce::Button ({}), waveIndex (index)
{
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setSize (36, 28);
    setTooltip (waveDescription (index));
}

void WaveCell::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool enabled = isEnabled();

    theme::paintChipBackground (g, { 0.0f, 0.0f, w, h }, highlighted, down, getToggleState(), hasKeyboardFocus (false),
                                enabled);

    // isEnabled() is false also when a parent is disabled.
    g.setColour (! enabled ? theme::textDisabled
                           : (getToggleState() || highlighted ? theme::textBright : theme::text));

    const auto iw = juce::jmax (w - 4.0f, 0.0f);
    const auto ih = juce::jmax (h - 4.0f, 0.0f);
    // One scale for both axes keeps the icon's shape: a 36 x 28 cell gives iw = 32, ih = 24 and k
    // = min(2.67, 1.14) ≈ 1.14.
    const auto k = juce::jmin (ih / 9.0f, iw / 28.0f);

    // A copy, so the transform leaves the shared icon untouched.
    auto icon = waveIconPath (waveIndex);
    // Moves the box centre (14k, 4.5k) onto the inner area's centre plus the margin: with k ≈ 1.14
    // the offset is (2, ≈ 8.86).
    icon.applyTransform (juce::AffineTransform::scale (k).translated (iw / 2.0f + 2.0f - 14.0f * k,
                                                                        ih / 2.0f + 2.0f - 4.5f * k));
    g.strokePath (icon, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace vorrels::ui::widgets

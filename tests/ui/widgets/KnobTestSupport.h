#pragma once

#include "ui/UiTestBench.h"
#include "ui/widgets/KnobAttachment.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vorrels::test
{
/** A knob bound to a parameter of a real processor as the cards bind theirs. */
struct BoundKnob
{
    explicit BoundKnob (const juce::String& id = "osc1DcwDepth", int sizeType = 2, bool bipolar = false)
        : knob (sizeType, bipolar, false), parameterId (id)
    {
        attachment = std::make_unique<ui::widgets::KnobAttachment> (bench.processor.apvts, id, knob);
    }

    float value() { return bench.value (parameterId); }

    UiTestBench bench;
    ui::widgets::KnobWidget knob;
    juce::String parameterId;
    std::unique_ptr<ui::widgets::KnobAttachment> attachment;
};

/** Painting at four times the size, so that thin strokes cover whole pixels where they are sampled. */
constexpr float knobPaintScale = 4.0f;

inline juce::Image paintKnob (juce::Component& knob, juce::Colour backdrop = juce::Colours::black)
{
    return UiTestBench::paint (juce::roundToInt ((float) knob.getWidth() * knobPaintScale),
                               juce::roundToInt ((float) knob.getHeight() * knobPaintScale),
                               [&knob] (juce::Graphics& g)
                               {
                                   g.addTransform (juce::AffineTransform::scale (knobPaintScale));
                                   knob.paintEntireComponent (g, true);
                               },
                               backdrop);
}

/** The pixel under a point given in the knob's own coordinates. */
inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    return image.getPixelAt ((int) std::floor (point.x * knobPaintScale), (int) std::floor (point.y * knobPaintScale));
}

/** A point at radius from the knob's dial centre, at an angle clockwise from twelve o'clock. */
inline juce::Point<float> dialPoint (ui::widgets::KnobWidget& knob, float radius, float angle)
{
    const auto geometry = knob.getGeometry();
    return { geometry.centreX + radius * std::sin (angle), geometry.centreY - radius * std::cos (angle) };
}

/** Colour of source drawn over an opaque backdrop. */
inline juce::Colour over (juce::Colour backdrop, juce::Colour source)
{
    return backdrop.withAlpha (1.0f).overlaidWith (source);
}

/** The items of a menu level, as text lines: "[header] text", "---", "text >" for a sub-menu, "text #id". */
inline std::vector<juce::String> menuLines (const juce::PopupMenu& menu)
{
    std::vector<juce::String> lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            lines.push_back ("---");
        else if (item.isSectionHeader)
            lines.push_back ("[header] " + item.text);
        else if (item.subMenu != nullptr)
            lines.push_back (item.text + " >");
        else
            lines.push_back (item.text + " #" + juce::String (item.itemID));
    }

    return lines;
}
} // namespace vorrels::test

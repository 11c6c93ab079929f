#pragma once

#include "ui/widgets/InlineEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorrels::ui::widgets
{
/**
    The drive stage's transfer curve at input x (-1..1), drawn from the saturator's own shape for
    the mode (0 soft, 1 diode, 2 fold; others as 0) at the linear drive factor m (at least 1). The
    soft curve is shown scaled so that its ends stay at ±1 as the drive bends it.
*/
float driveCurve (int mode, float x, float m);

/**
    160 x 36 picture of the drive curve for "drive" and "driveMode". A vertical drag changes the drive
    (200 px upwards = whole range, one gesture from press to release); a double-click opens an inline
    field to type it in dB. Message thread; its parameter listener only posts a repaint.
*/
class DriveThumbnail : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    explicit DriveThumbnail (juce::AudioProcessorValueTreeState& state);
    ~DriveThumbnail() override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The inline field, for tests and owners. */
    InlineEntry& getInlineEntry() noexcept { return entry; }

private:
    class ParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit ParamListener (DriveThumbnail& t) : thumbnail (&t) {}
        void parameterChanged (const juce::String&, float) override;

    private:
        DriveThumbnail* thumbnail;
    };

    void commitInlineEdit (const juce::String& text);

    juce::AudioProcessorValueTreeState& state;
    juce::RangedAudioParameter* driveParam = nullptr;
    juce::RangedAudioParameter* driveModeParam = nullptr;
    std::unique_ptr<ParamListener> listener;
    bool dragging = false;
    int pressY = 0;
    float pressValue = 0.0f;
    InlineEntry entry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DriveThumbnail)
};
} // namespace vorrels::ui::widgets

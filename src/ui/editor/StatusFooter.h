#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui::widgets
{
/**
    The status line at the bottom of the editor: wordmark and version on the left; sample rate, voice
    count and CPU load on the right, ending 16 px from the right edge. The editor's timer feeds the
    three values; a setter repaints only when the text it shows (or the CPU run's colour) changes, so
    an idle window paints nothing. Clicks pass through to what lies beneath. Message thread.
*/
class StatusFooter : public juce::Component
{
public:
    StatusFooter();

    // Each returns true when what the footer shows changed (and a repaint was asked for).
    bool setSampleRate (double hz);
    bool setVoiceCount (int count);
    bool setCpuLoad (float percent);

    /** "48 kHz" for a whole number of kilohertz, else one decimal: "44.1 kHz". */
    static juce::String formatKilohertz (double hz);

    /** The right-hand line as shown: "RATE 44.1 kHz · VOICES 1 · CPU 0.0 %". */
    juce::String getStatusText() const;

    /** The version run: "v" and the project's version. */
    static juce::String versionText();

    void paint (juce::Graphics&) override;
    void resized() override {}

private:
    juce::StringArray statusRuns() const;
    bool cpuIsHot() const noexcept { return cpuLoad >= 1.0f; }
    juce::Rectangle<int> statusLineArea (const juce::String& line) const;

    /** Repaints where the old and the new line lie, when the shown text or colour differ. */
    bool showIfChanged (const juce::String& oldLine, bool wasHot);

    double sampleRate = 48000.0;
    int voiceCount = 1;
    float cpuLoad = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusFooter)
};
} // namespace vorrels::ui::widgets

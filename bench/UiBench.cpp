// What the synth page costs to draw: the whole page painted into an image at display scales 1.0 and
// 1.5 (median of many paints), and one scope tick while a note plays. Offscreen the page's own scope
// shows its idle state; the live scope's paint is measured on its own.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORRELS_BUILD_BENCH=ON
//   cmake --build build-bench --target VorrelsUiBench && ./build-bench/bench/VorrelsUiBench

#include "core/PluginProcessor.h"
#include "ui/theme/LookAndFeel.h"
#include "ui/views/SingleCanvasView.h"
#include "ui/widgets/VoiceScope.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int samplesPerTick = 1584; // 33 ms at 48 kHz

double medianMs (int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}

void render (VorrelsAudioProcessor& processor, int samples, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int done = 0; done < samples; done += blockSize)
    {
        buffer.setSize (2, std::min (blockSize, samples - done), false, false, true);
        processor.processBlock (buffer, midi);
        midi.clear();
    }
}

// The benchmark has no window: the scope is told it is on screen so its tick does the real work.
struct ShownScope : vorrels::ui::widgets::VoiceScope
{
    using VoiceScope::VoiceScope;
    bool isOnScreen() const override { return true; }
};
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    VorrelsAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    vorrels::ui::LookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    {
        vorrels::ui::views::SingleCanvasView page (processor);
        page.setBounds (0, 0, 1100, 568);
        page.getFilterPanel().getResponseStrip().refresh(); // its curves, as the first timer tick builds them

        for (float scale : { 1.0f, 1.5f })
        {
            juce::Image image (juce::Image::ARGB, juce::roundToInt (1100 * scale), juce::roundToInt (568 * scale), true,
                               juce::SoftwareImageType());
            const auto paintPage = [&]
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (scale));
                page.paintEntireComponent (g, true);
            };
            paintPage(); // typefaces and glyph caches warm up on the first paint
            std::printf ("synth page paint at %.1fx: %.3f ms (median of 200)\n", (double) scale, medianMs (200, paintPage));
        }
    }

    {
        ShownScope scope (processor);
        scope.stopTimer();
        juce::MidiBuffer noteOn;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 0);
        render (processor, blockSize, noteOn);

        std::vector<double> ticks;
        for (int i = 0; i < 500; ++i)
        {
            render (processor, samplesPerTick);
            ticks.push_back (medianMs (1, [&] { scope.advance(); }));
        }
        std::sort (ticks.begin(), ticks.end());
        std::printf ("scope tick with live audio: %.4f ms (median of 500), %.4f ms (99th percentile)\n",
                     ticks[ticks.size() / 2], ticks[ticks.size() * 99 / 100]);

        juce::Image image (juce::Image::ARGB, 580, 256, true, juce::SoftwareImageType());
        std::printf ("scope paint, live: %.3f ms (median of 200)\n", medianMs (200, [&]
        {
            juce::Graphics g (image);
            scope.paintEntireComponent (g, true);
        }));
    }

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}

// Build-time tool: renders every factory preset through the real processor and draws its preview picture,
// one or two periods of the held note's waveform over its spectrum, in the interface's colours.
//
//   VorrelsPreviewRenderer <folder>     writes <folder>/<preview file name> for every preset, then a stamp

#include "core/PluginProcessor.h"
#include "presets/Catalogue.h"
#include "ui/theme/Palette.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
namespace theme = vorrels::ui::theme;

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int heldNote = 48;              // C3: low enough for basses, high enough for leads
constexpr int heldSamples = 44100;        // one second of the held note
constexpr int fftOrder = 12;
// 4096 samples, which at 44100 Hz is about 93 ms and gives bins about 10.77 Hz wide.
constexpr int fftSize = 1 << fftOrder;    // the analysed stretch: 93 ms
constexpr int pictureWidth = 208, pictureHeight = 64;

/** The preset's held note, mono. */
std::vector<float> renderHeldNote (const juce::XmlElement& preset)
{
    // A fresh processor per preset, so nothing from the previous preset's render carries over.
    VorrelsAudioProcessor processor;
    processor.replaceStateFromXml (preset);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    std::vector<float> mono;
    mono.reserve ((size_t) heldSamples);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The note-on sits at sample 0 of the first block only, and no note-off is ever sent, so the
    // note is held throughout.
    midi.addEvent (juce::MidiMessage::noteOn (1, heldNote, (juce::uint8) 100), 0);

    // Whole blocks are appended, so the result overshoots to 87 × 512 = 44544 samples.
    while ((int) mono.size() < heldSamples)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        // Cleared after the first block so the note is not struck again in every block.
        midi.clear();

        for (int i = 0; i < blockSize; ++i)
            mono.push_back (0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)));
    }

    processor.releaseResources();
    return mono;
}

/** Start of the loudest stretch of fftSize samples after the first 50 ms (the strike's click aside),
    in steps of 1024: the sustain of a pad, the body of a pluck. */
size_t loudestStretch (const std::vector<float>& signal)
{
    // Sample 2048 is about 46 ms in; if no full stretch fits, 2048 is returned unchanged.
    size_t best = 2048;
    // Negative, so the first stretch is taken even when silent; the strict comparison below keeps
    // the earliest of equal stretches.
    double bestEnergy = -1.0;

    for (size_t start = 2048; start + fftSize <= signal.size(); start += 1024)
    {
        double energy = 0.0;
        for (size_t i = start; i < start + fftSize; ++i)
            energy += (double) signal[i] * (double) signal[i];

        if (energy > bestEnergy)
        {
            bestEnergy = energy;
            best = start;
        }
    }
    return best;
}

/** Magnitudes in dB of the Hann-windowed stretch, fftSize / 2 bins. */
std::vector<float> spectrumDb (const float* stretch)
{
    // Twice fftSize long, as the frequency-only transform works in place on a buffer of 2 × size;
    // the second half starts zeroed.
    std::vector<float> data ((size_t) fftSize * 2, 0.0f);
    std::copy (stretch, stretch + fftSize, data.begin());

    juce::dsp::WindowingFunction<float> window ((size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, false);
    window.multiplyWithWindowingTable (data.data(), (size_t) fftSize);
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (data.data());

    std::vector<float> db ((size_t) fftSize / 2);
    for (size_t i = 0; i < db.size(); ++i)
        db[i] = juce::Decibels::gainToDecibels (data[i], -200.0f);
    return db;
}

void drawSpectrum (juce::Graphics& g, const std::vector<float>& db)
{
    constexpr float lowHz = 30.0f, highHz = 16000.0f, rangeDb = 72.0f;
    const float topDb = *std::max_element (db.begin(), db.end());
    const float binHz = (float) sampleRate / (float) fftSize;

    juce::Path outline;
    outline.startNewSubPath (0.0f, (float) pictureHeight);

    for (int x = 0; x < pictureWidth; ++x)
    {
        // Logarithmic axis: x = 0 gives 30 Hz and x = 208 gives 16000 Hz, the roughly 512
        // octave-equal columns spread over bins 2 to 1485.
        const auto hzAt = [&] (float px) { return lowHz * std::pow (highHz / lowHz, px / (float) pictureWidth); };
        // Bin 0, the DC bin, is never read; at low x several columns fall into the same bin, and
        // lastBin is kept at least firstBin so each column reads one bin or more.
        const int firstBin = juce::jlimit (1, (int) db.size() - 1, (int) (hzAt ((float) x) / binHz));
        const int lastBin = juce::jlimit (firstBin, (int) db.size() - 1, (int) (hzAt ((float) x + 1.0f) / binHz));

        float level = -200.0f;
        for (int bin = firstBin; bin <= lastBin; ++bin)
            level = juce::jmax (level, db[(size_t) bin]);

        // Relative to the loudest bin: a level 36 dB below the top gives 0.5 × 64 × 0.9 = 28.8 px,
        // and 72 dB or more below gives 0.
        const float height = juce::jlimit (0.0f, 1.0f, 1.0f + (level - topDb) / rangeDb) * (float) pictureHeight * 0.9f;
        outline.lineTo ((float) x + 0.5f, (float) pictureHeight - height);
    }

    outline.lineTo ((float) pictureWidth, (float) pictureHeight);
    outline.closeSubPath();

    g.setColour (theme::accent.withAlpha (0.16f));
    g.fillPath (outline);
    g.setColour (theme::accent.withAlpha (0.35f));
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

void drawWaveform (juce::Graphics& g, const float* stretch)
{
    // Two periods of the held note's pitch, from a rising zero crossing.
    const double period = sampleRate / juce::MidiMessage::getMidiNoteInHertz (heldNote);
    // For note 48 (about 130.8 Hz) the period is about 337.1 samples, so length is 675.
    const int length = (int) std::ceil (2.0 * period);

    int start = 0;
    // Searches only the first period and keeps start + length inside the stretch; with no rising
    // crossing the drawing starts at 0.
    for (int i = 1; i < (int) period && i + length < fftSize; ++i)
        if (stretch[i - 1] < 0.0f && stretch[i] >= 0.0f)
        {
            start = i;
            break;
        }

    // The small floor avoids dividing by zero on a silent stretch.
    float peak = 1.0e-6f;
    for (int i = 0; i < length; ++i)
        peak = juce::jmax (peak, std::abs (stretch[start + i]));

    const float middle = (float) pictureHeight * 0.5f, reach = (float) pictureHeight * 0.42f;
    juce::Path wave;
    for (int x = 0; x < pictureWidth; ++x)
    {
        // Spreads the 675 samples over the 208 columns, interpolating linearly between neighbours;
        // the jmin below keeps the last column from reading past length - 1.
        const float position = (float) x / (float) (pictureWidth - 1) * (float) (length - 1);
        const int i = (int) position;
        const float fraction = position - (float) i;
        const float a = stretch[start + i], b = stretch[start + juce::jmin (i + 1, length - 1)];
        // Scaled so the peak reaches 42 % of the height above or below the middle line.
        const float y = middle - (a + (b - a) * fraction) / peak * reach;

        if (x == 0)
            wave.startNewSubPath (0.0f, y);
        else
            wave.lineTo ((float) x, y);
    }

    g.setColour (theme::accent);
    g.strokePath (wave, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Image drawPicture (const std::vector<float>& held)
{
    juce::Image picture (juce::Image::ARGB, pictureWidth, pictureHeight, true, juce::SoftwareImageType());
    juce::Graphics g (picture);
    g.fillAll (theme::well);

    g.setColour (theme::border.withAlpha (0.5f));
    g.fillRect (0, pictureHeight / 2, pictureWidth, 1);

    // Spectrum and waveform come from the same stretch; the spectrum is drawn first so the
    // waveform lies on top.
    const float* stretch = held.data() + loudestStretch (held);
    drawSpectrum (g, spectrumDb (stretch));
    drawWaveform (g, stretch);
    return picture;
}

bool writePng (const juce::Image& picture, const juce::File& target)
{
    // The picture is written beside the target and only then moved over it, so a failed write
    // leaves the old file.
    juce::TemporaryFile temporary (target);
    {
        // Scoped so the stream is closed before the temporary file replaces the target.
        juce::FileOutputStream stream (temporary.getFile());
        if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, stream))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool isPlainFileName (const juce::String& name)
{
    // Rejects names with a path separator, a colon or "..", so each picture lands directly in the
    // output folder.
    return name.isNotEmpty() && ! name.containsAnyOf ("/\\:") && ! name.contains ("..");
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce; // the processor is a timer
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])));
    // createDirectory also reports success when the folder already exists.
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    const auto catalogue = vorrels::presets::Catalogue::loadEmbedded();
    int written = 0;

    for (const auto* entry : catalogue.allPresets())
    {
        const auto preset = vorrels::presets::Catalogue::loadPresetXml (entry->xml);
        // A preset that fails to load or has an unusable picture name is skipped with a message,
        // while a failed write below stops the run with 1.
        if (preset == nullptr || ! isPlainFileName (entry->previewSrc))
        {
            std::fprintf (stderr, "no preview for %s\n", entry->xml.toRawUTF8());
            continue;
        }

        if (! writePng (drawPicture (renderHeldNote (*preset)), folder.getChildFile (entry->previewSrc)))
        {
            std::fprintf (stderr, "cannot write %s\n", entry->previewSrc.toRawUTF8());
            return 1;
        }
        ++written;
    }

    std::printf ("%d preview pictures in %s\n", written, folder.getFullPathName().toRawUTF8());
    // The stamp is written last, holding the count, and its write decides the exit code.
    return folder.getChildFile ("rendered.stamp").replaceWithText (juce::String (written) + "\n") ? 0 : 1;
}

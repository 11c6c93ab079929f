// Renders every factory preset, the benchmark's phrases and a set of random patches through the
// real processor, and either stores the output or compares it with what was stored before: the
// check that a speed-up leaves the sound as it was.
//
//   ./build-bench/bench/VorrelsRenderCheck write /tmp/renders     (with the old build)
//   ./build-bench/bench/VorrelsRenderCheck compare /tmp/renders   (with the new one)
//
// compare prints, per case, "exact" or the largest difference relative to the case's peak in dB,
// and exits non-zero when any case differs by more than -100 dB of its peak.

#include "BenchCases.h"

#include <cmath>
#include <cstdio>

namespace
{
using namespace benchcases;

struct Case
{
    juce::String name;
    std::function<void (VorrelsAudioProcessor&)> setUp;
    Events events;
    int blockSize = 64;
    int channels = 2;
    std::function<void (VorrelsAudioProcessor&, int)> perBlock;
};

/** Every parameter at a random value (fixed seed), with the level ceilings left to the parameters. */
std::function<void (VorrelsAudioProcessor&)> randomPatch (juce::int64 seed)
{
    return [seed] (VorrelsAudioProcessor& p) {
        juce::Random random (seed);
        for (auto* parameter : p.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
    };
}

/** The processor's output for one case, channel after channel. */
std::vector<float> render (const Case& c)
{
    VorrelsAudioProcessor processor;
    c.setUp (processor);
    processor.setRateAndBufferSizeDetails (sampleRate, c.blockSize);
    processor.prepareToPlay (sampleRate, c.blockSize);

    // The output holds one channel after another: channel ch fills out[ch * total, ch * total +
    // total), and each block's n samples are copied to offset start within that span.
    const int total = (int) sampleRate * phraseSeconds;
    juce::AudioBuffer<float> buffer (c.channels, c.blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out ((size_t) (total * c.channels));
    size_t nextEvent = 0;

    for (int start = 0, block = 0; start < total; start += c.blockSize, ++block)
    {
        // Only the last block can be short: if total were 100 with a block size of 64, the second
        // block would start at 64 and have n = 36.
        const int n = std::min (c.blockSize, total - start);
        midi.clear();
        // Events are taken in order, each at its offset within the block. With a block size of 64,
        // an event at sample 70 goes into the second block at offset 6.
        while (nextEvent < c.events.size() && c.events[nextEvent].first < start + n)
        {
            midi.addEvent (c.events[nextEvent].second, c.events[nextEvent].first - start);
            ++nextEvent;
        }
        // The hook runs before processBlock, so what it changes already applies to this block.
        if (c.perBlock)
            c.perBlock (processor, block);

        // The buffer is resized to n without reallocating. The flags keep no content and clear
        // nothing.
        buffer.setSize (c.channels, n, false, false, true);
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < c.channels; ++ch)
            std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n,
                       out.begin() + (ptrdiff_t) ch * total + start);
    }

    return out;
}

std::vector<Case> makeCases()
{
    std::vector<Case> cases;
    const auto add = [&cases] (const juce::String& name, std::function<void (VorrelsAudioProcessor&)> setUp,
                               const Events& events, int blockSize, int channels = 2,
                               std::function<void (VorrelsAudioProcessor&, int)> perBlock = {}) {
        cases.push_back ({ name, std::move (setUp), events, blockSize, channels, std::move (perBlock) });
    };
    // Does nothing, so the processor keeps the patch it was constructed with.
    const auto defaultPatch = [] (VorrelsAudioProcessor&) {};
    const auto phrase = makePhrase();
    const auto held = makeHeldNote();

    // The same phrase and patch at block sizes 1, 17, 64 and 512 each have their own stored file,
    // so the effect of the block size on the output is checked case by case.
    for (int blockSize : { 1, 17, 64, 512 })
        add ("phrase default block " + juce::String (blockSize), defaultPatch, phrase, blockSize);
    add ("phrase default mono", defaultPatch, phrase, 64, 1);
    add ("held default", defaultPatch, held, 64);
    add ("held everything on", setUpEverythingOn, held, 64);
    add ("phrase everything on", setUpEverythingOn, phrase, 64);
    add ("phrase everything on, fades", setUpEverythingOn, phrase, 64, 2, switchModes);
    add ("phrase everything on, fades, block 7", setUpEverythingOn, phrase, 7, 2, switchModes);

    forEachFactoryPreset ([&] (const juce::String& name, const juce::XmlElement& xml) {
        // The preset is copied into a shared pointer so the stored load function owns its XML
        // after the callback returns; both cases of the preset share that copy.
        auto preset = std::make_shared<juce::XmlElement> (xml);
        const auto load = [preset] (VorrelsAudioProcessor& p) { p.replaceStateFromXml (*preset); };
        add ("phrase " + name, load, phrase, 64);
        add ("held " + name, load, held, 64);
    });

    for (int seed = 1; seed <= 24; ++seed)
        add ("phrase random " + juce::String (seed), randomPatch (seed), phrase, 64);

    return cases;
}

juce::File fileFor (const juce::File& folder, const juce::String& name)
{
    // Spaces and commas become underscores: "phrase everything on, fades" is stored as
    // "phrase_everything_on__fades.f32".
    return folder.getChildFile (name.replaceCharacters (" ,", "__") + ".f32");
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const juce::String mode = argc > 1 ? argv[1] : "";
    if (argc < 3 || (mode != "write" && mode != "compare"))
    {
        std::printf ("usage: %s write|compare FOLDER [name filter]\n", argv[0]);
        // A usage error exits with 2, apart from the 1 that means a case differed.
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    // An optional third argument keeps only the cases whose names contain it.
    const juce::String only = argc > 3 ? juce::String (argv[3]) : juce::String();
    folder.createDirectory();

    int failures = 0, exact = 0, compared = 0;
    double worstDb = -1000.0;

    for (const auto& c : makeCases())
    {
        if (only.isNotEmpty() && ! c.name.contains (only))
            continue;

        const auto out = render (c);
        const auto file = fileFor (folder, c.name);

        if (mode == "write")
        {
            // The file holds raw floats in the machine's byte order with no header; compare checks
            // only its byte length.
            file.replaceWithData (out.data(), out.size() * sizeof (float));
            continue;
        }

        juce::MemoryBlock stored;
        if (! file.loadFileAsData (stored) || stored.getSize() != out.size() * sizeof (float))
        {
            std::printf ("%-48s missing or of another length\n", c.name.toRawUTF8());
            ++failures;
            continue;
        }

        const auto* before = static_cast<const float*> (stored.getData());
        double peak = 0.0, largest = 0.0;
        bool same = true;
        for (size_t i = 0; i < out.size(); ++i)
        {
            // The peak comes from the stored render, so the threshold is relative to the earlier
            // output.
            peak = std::max (peak, (double) std::abs (before[i]));
            const double d = std::abs ((double) out[i] - (double) before[i]);
            // A NaN difference counts as 1e30: std::max would otherwise keep the old largest,
            // since comparisons with NaN are false.
            largest = std::max (largest, std::isnan (d) ? 1.0e30 : d);
            // The bits are compared, so equal NaNs count as exact, while -0 and +0 do not.
            same = same && std::memcmp (&out[i], &before[i], sizeof (float)) == 0;
        }

        ++compared;
        if (same)
        {
            ++exact;
            continue;
        }

        // Example: peak 0.5 and largest difference 5e-6 give 20·log10(1e-5) = -100 dB, which
        // passes because the test is strictly greater. The 1e-30 floor keeps a silent stored
        // render from dividing by zero.
        const double db = 20.0 * std::log10 (largest / std::max (peak, 1.0e-30));
        worstDb = std::max (worstDb, db);
        const bool fails = db > -100.0;
        failures += fails ? 1 : 0;
        std::printf ("%-48s peak %.4f, largest difference %.3g (%.1f dB)%s\n", c.name.toRawUTF8(), peak, largest, db,
                     fails ? "  FAIL" : "");
    }

    if (mode == "compare")
        std::printf ("%d cases: %d exact, worst difference %.1f dB of peak, %d over -100 dB\n", compared, exact,
                     exact == compared ? -1000.0 : worstDb, failures);
    // In write mode nothing adds to failures, so a write run exits with 0.
    return failures == 0 ? 0 : 1;
}

/*
 * Drives a prepared processor offline and measures what it produces. set and get move parameters
 * in their own units. render cuts a run into blocks of at most blockSize, hands each block the
 * MIDI events whose offsets fall inside it, rebased to the block's start, and appends both
 * channels to growing vectors. The free functions then measure a span [from, to) of one rendered
 * channel: pitch from rising zero crossings, peak magnitude and RMS level.
 */
#include "support/Render.h"

#include <cmath>

namespace testsupport
{
Synth::Synth (double rate, int block) : sampleRate (rate), blockSize (block)
{
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}

void Synth::set (const char* id, float realValue)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
}

float Synth::get (const char* id) const
{
    return processor.apvts.getRawParameterValue (id)->load();
}

Synth::Output Synth::render (int numSamples, const std::vector<Event>& events)
{
    Output out;
    out.left.reserve ((size_t) numSamples);
    out.right.reserve ((size_t) numSamples);

    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int n = std::min (blockSize, numSamples - start);
        // The last block may be short: 1000 samples at block size 512 go out as 512 and then 488,
        // reusing the buffer's memory.
        buffer.setSize (2, n, false, false, true);
        juce::MidiBuffer midi;
        // An event at offset 600 with blocks of 512 lands in the second block at position 88;
        // offsets outside [0, numSamples) are never sent.
        for (const auto& e : events)
            if (e.offset >= start && e.offset < start + n)
                midi.addEvent (e.message, e.offset - start);

        processor.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
    }
    return out;
}

double zeroCrossingFrequency (const std::vector<float>& s, double sampleRate, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (s[i - 1] < 0.0f && s[i] >= 0.0f)
        {
            // Places the crossing between the two samples by linear interpolation: -0.25 then 0.75
            // puts it a quarter of a sample after i - 1.
            const double t = (double) (i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            // The first crossing only anchors the count, so crossings counts whole periods between
            // first and last.
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    // Three periods over 300 samples at 44100 Hz give 441 Hz; fewer than two crossings give 0.
    return crossings > 0 ? sampleRate * crossings / (last - first) : 0.0;
}

float peak (const std::vector<float>& s, size_t from, size_t to)
{
    float p = 0.0f;
    // Also stops at the end of the vector; an empty span gives 0.
    for (size_t i = from; i < to && i < s.size(); ++i)
        p = std::max (p, std::abs (s[i]));
    return p;
}

float rms (const std::vector<float>& s, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) s[i] * s[i];
    // The divisor of at least 1 makes an empty span give 0 instead of dividing by zero.
    return (float) std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}
} // namespace testsupport

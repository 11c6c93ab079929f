#include "engine/VoiceFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>

using vorrels::VoiceFilter;

namespace
{
// The voice's four filters (main and spare, left and right) at 2 × 44.1 kHz.
struct FourFilters
{
    explicit FourFilters (int model)
    {
        mainLeft.prepare (88200.0, 441);
        mainLeft.setModelNow (model);
        mainRight = spareLeft = spareRight = mainLeft;
    }

    VoiceFilter mainLeft, mainRight, spareLeft, spareRight;
};

// A cutoff that moves every device sample, as under an envelope.
float cutoffAt (int n)
{
    return 200.0f + 150.0f * static_cast<float> (n & 1023);
}

void perFilterCutoff (benchmark::State& state)
{
    FourFilters f (static_cast<int> (state.range (0)));
    int n = 0;

    for (auto _ : state)
    {
        const float hz = cutoffAt (n++);
        f.mainLeft.setCutoff (hz);
        f.mainRight.setCutoff (hz);
        f.spareLeft.setCutoff (hz);
        f.spareRight.setCutoff (hz);
        benchmark::DoNotOptimize (f);
    }
}

void sharedCutoff (benchmark::State& state)
{
    FourFilters f (static_cast<int> (state.range (0)));
    int n = 0;

    for (auto _ : state)
    {
        VoiceFilter::setCutoffShared (cutoffAt (n++), f.mainLeft, f.mainRight, f.spareLeft, f.spareRight);
        benchmark::DoNotOptimize (f);
    }
}

// One device sample of the main chain: a new cutoff, then two oversampled samples per channel.
void deviceSample (benchmark::State& state)
{
    FourFilters f (static_cast<int> (state.range (0)));
    int n = 0;
    float x = 0.1f;

    for (auto _ : state)
    {
        VoiceFilter::setCutoffShared (cutoffAt (n++), f.mainLeft, f.mainRight, f.spareLeft, f.spareRight);

        for (int i = 0; i < 2; ++i)
        {
            x = -x;
            benchmark::DoNotOptimize (f.mainLeft.process (x));
            benchmark::DoNotOptimize (f.mainRight.process (x));
        }
    }
}
} // namespace

// Argument: the filter model (0 "ladder", 3 "phase").
BENCHMARK (perFilterCutoff)->Arg (0)->Arg (3);
BENCHMARK (sharedCutoff)->Arg (0)->Arg (3);
BENCHMARK (deviceSample)->Arg (0)->Arg (1)->Arg (2)->Arg (3);

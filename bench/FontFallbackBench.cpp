// What the first paint of a character the embedded faces lack costs: the whole first draw of one such
// character (finding a system face that has it, opening that face, drawing the glyph), each run in a
// fresh child process so no answer is remembered from an earlier run. The embedded face is made before
// the clock starts; JUCE's own scan of the font folders, which its first typeface triggers, is
// measured on its own. Worth running with many fonts installed (e.g. a full Noto set). With
// VORRELS_BENCH_DROP_CACHES=1 (as root) the page cache is dropped just before the clock starts, as after
// a cold start, when the font files are not in memory.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORRELS_BUILD_BENCH=ON
//   cmake --build build-bench --target VorrelsFontFallbackBench && ./build-bench/bench/VorrelsFontFallbackBench

#include "ui/theme/Fonts.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

/** Runs work in a forked child and returns the seconds it reports; negative when the child failed. */
double secondsInFreshProcess (const std::function<double()>& work)
{
    int fds[2];
    if (pipe (fds) != 0)
        return -1.0;

    const auto child = fork();
    if (child == 0)
    {
        close (fds[0]);
        const double seconds = work();
        [[maybe_unused]] const auto written = write (fds[1], &seconds, sizeof (seconds));
        _exit (0);
    }

    close (fds[1]);
    double seconds = -1.0;
    if (child < 0 || read (fds[0], &seconds, sizeof (seconds)) != (ssize_t) sizeof (seconds))
        seconds = -1.0;
    close (fds[0]);

    if (child > 0)
        waitpid (child, nullptr, 0);

    return seconds;
}

void dropCachesIfAsked()
{
    if (const auto* asked = std::getenv ("VORRELS_BENCH_DROP_CACHES"); asked != nullptr && *asked == '1')
    {
        sync();
        std::ofstream ("/proc/sys/vm/drop_caches") << "3\n";
    }
}

void drawOnce (const juce::Font& font, juce::juce_wchar character)
{
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawSingleLineText (juce::String::charToString (character), 4, 44);
}

void report (benchmark::State& state, double seconds)
{
    if (seconds < 0.0)
        state.SkipWithError ("the child process failed");
    else
        state.SetIterationTime (seconds);
}

enum class Moment
{
    atOnce,     // right after the face was made: whatever it started in the background is waited for
    afterStart, // a quarter of a second later, as when the window has opened
    second      // the character's second draw
};

/** The draw of one character in the Body role's embedded face at the given moment. */
void firstDraw (benchmark::State& state, juce::juce_wchar character, Moment moment = Moment::atOnce)
{
    for (auto _ : state)
    {
        report (state, secondsInFreshProcess ([character, moment]
        {
            const auto font = vorrels::ui::theme::makeRoleFont (vorrels::ui::theme::Body);
            drawOnce (font, 'A'); // the face and JUCE's font list are ready before the clock starts

            if (moment == Moment::afterStart)
                std::this_thread::sleep_for (std::chrono::milliseconds (250));

            if (moment == Moment::second)
                drawOnce (font, character);

            dropCachesIfAsked();
            const auto start = Clock::now();
            drawOnce (font, character);
            return std::chrono::duration<double> (Clock::now() - start).count();
        }));
    }
}

void firstCyrillic (benchmark::State& state) { firstDraw (state, 0x0416); }   // Ж
void firstGreek (benchmark::State& state) { firstDraw (state, 0x03a9); }      // Ω
void firstHan (benchmark::State& state) { firstDraw (state, 0x4f4e); }        // 低
void firstUnassigned (benchmark::State& state) { firstDraw (state, 0x0378); } // no font has it
void firstCyrillicAfterStart (benchmark::State& state) { firstDraw (state, 0x0416, Moment::afterStart); }
void firstUnassignedAfterStart (benchmark::State& state) { firstDraw (state, 0x0378, Moment::afterStart); }
void secondCyrillic (benchmark::State& state) { firstDraw (state, 0x0416, Moment::second); }

/** JUCE's first typeface of a process: it scans every font file in the font folders first. */
void juceFontScan (benchmark::State& state)
{
    for (auto _ : state)
    {
        report (state, secondsInFreshProcess ([]
        {
            dropCachesIfAsked();
            const auto start = Clock::now();
            drawOnce (vorrels::ui::theme::makeRoleFont (vorrels::ui::theme::Body), 'A');
            return std::chrono::duration<double> (Clock::now() - start).count();
        }));
    }
}
} // namespace

BENCHMARK (firstCyrillic)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (firstGreek)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (firstHan)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (firstUnassigned)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (firstCyrillicAfterStart)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (firstUnassignedAfterStart)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (secondCyrillic)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (juceFontScan)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);

BENCHMARK_MAIN();

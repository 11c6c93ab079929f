// The XML reader on the worst texts its limits let through (the settings limit, 4 MiB), and JUCE's
// parser reading back what JUCE's writer makes of the tree (what PropertiesFile does at start-up).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORRELS_BUILD_BENCH=ON
//   cmake --build build-bench --target VorrelsXmlBench && ./build-bench/bench/VorrelsXmlBench

#include "core/SafeXml.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
const size_t limit = vorrels::core::settingsFileLimits().maxBytes;

std::string fill (const std::string& open, const std::string& part, const std::string& close)
{
    std::string text = open;
    while (text.size() + part.size() + close.size() <= limit)
        text += part;
    return text + close;
}

std::string manySiblings() { return fill ("<r>", "<a/>", "</r>"); }
std::string escapesInText() { return fill ("<r>", "&lt;", "</r>"); }

std::string widestElements()
{
    std::string element = "<a";
    for (int i = 0; i < 256; ++i)
        element += " n" + std::to_string (i) + "=\"\"";
    return fill ("<r>", element + "/>", "</r>");
}

/** Attribute values of 8,192 characters the writer escapes each: the whole budget of JUCE's copying. */
std::string escapesInAttributes()
{
    return "<r><a v=\"" + std::string (8191, '>') + "\"/></r>";
}

void read (benchmark::State& state, std::string (*make)())
{
    const auto text = make();
    for (auto _ : state)
        benchmark::DoNotOptimize (vorrels::core::parseXmlSafely (text.data(), text.size(), vorrels::core::settingsFileLimits()));
    state.SetBytesProcessed ((int64_t) (state.iterations() * text.size()));
}

void readBackWithJuce (benchmark::State& state, std::string (*make)())
{
    const auto text = make();
    const auto xml = vorrels::core::parseXmlSafely (text.data(), text.size(), vorrels::core::settingsFileLimits());
    if (xml == nullptr)
    {
        state.SkipWithError ("refused");
        return;
    }
    const auto written = xml->toString();
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (written));
}
} // namespace

BENCHMARK_CAPTURE (read, manySiblings, manySiblings)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (read, escapesInText, escapesInText)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (read, widestElements, widestElements)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (read, escapesInAttributes, escapesInAttributes)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readBackWithJuce, manySiblings, manySiblings)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readBackWithJuce, escapesInText, escapesInText)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readBackWithJuce, widestElements, widestElements)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readBackWithJuce, escapesInAttributes, escapesInAttributes)->Unit (benchmark::kMillisecond);

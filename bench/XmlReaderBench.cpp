// The XML reader on the worst texts its limits let through (the settings limit, 4 MiB), and JUCE's
// parser reading back what JUCE's writer makes of the tree (what PropertiesFile does at start-up).
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORRELS_BUILD_BENCH=ON
//   cmake --build build-bench --target VorrelsXmlBench && ./build-bench/bench/VorrelsXmlBench

#include "files/SafeXml.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{
const size_t limit = vorrels::files::settingsFileLimits().maxBytes;

std::string fill (const std::string& open, const std::string& part, const std::string& close)
{
    std::string text = open;
    while (text.size() + part.size() + close.size() <= limit)
        text += part;
    return text + close;
}

std::string manySiblings() { return fill ("<r>", "<a/>", "</r>"); }
std::string escapesInText() { return fill ("<r>", "&lt;", "</r>"); }
std::string lineBreaksInText() { return fill ("<r>", "&#13;&#10;", "</r>"); }

/** Elements of as many attributes as they may have, named from count names in turn. */
std::string names (int count)
{
    std::string text = "<r>";
    for (int next = 0;;)
    {
        std::string element = "<a";
        for (int k = 0; k < std::min (count, vorrels::files::maxAttributesPerElement); ++k, next = (next + 1) % count)
            element += " n" + std::to_string (next) + "=\"\"";
        element += "/>";
        if (text.size() + element.size() + 4 > limit)
            return text + "</r>";
        text += element;
    }
}

// The other names are "r" and "a".
std::string namesAtTheLimit() { return names (vorrels::files::settingsFileLimits().maxDistinctNames - 2); }
std::string everyNameDistinct() { return names (1 << 30); }

std::string widestElements()
{
    std::string element = "<a";
    for (int i = 0; i < vorrels::files::maxAttributesPerElement; ++i)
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
        benchmark::DoNotOptimize (vorrels::files::parseXmlSafely (text.data(), text.size(), vorrels::files::settingsFileLimits()));
    state.SetBytesProcessed ((int64_t) (state.iterations() * text.size()));
}

void readBackWithJuce (benchmark::State& state, std::string (*make)())
{
    const auto text = make();
    const auto xml = vorrels::files::parseXmlSafely (text.data(), text.size(), vorrels::files::settingsFileLimits());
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
BENCHMARK_CAPTURE (read, lineBreaksInText, lineBreaksInText)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (read, namesAtTheLimit, namesAtTheLimit)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (read, everyNameDistinct, everyNameDistinct)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (read, escapesInAttributes, escapesInAttributes)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readBackWithJuce, manySiblings, manySiblings)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readBackWithJuce, escapesInText, escapesInText)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readBackWithJuce, widestElements, widestElements)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (readBackWithJuce, escapesInAttributes, escapesInAttributes)->Unit (benchmark::kMillisecond);

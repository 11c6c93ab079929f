/*
 * Holds the sample rate, voice count and CPU load, builds the right-hand status line from them as
 * five runs, and paints it beside the wordmark and version. Each setter takes the current text and
 * hot state, stores its value, and then lets showIfChanged compare them. showIfChanged repaints
 * only the union of the old and new line areas, so a line that gets shorter leaves no stale
 * pixels. The line is right-aligned using theme text widths. The CPU run switches to the accent
 * colour once the load reaches 1.0.
 */
#include "ui/editor/StatusFooter.h"

#include "ui/theme/Theme.h"

#include <cmath>

namespace vorrels::ui::widgets
{
namespace
{
const juce::String separator = juce::String::fromUTF8 (" \xc2\xb7 "); // " · "

constexpr int leftMargin = 16;
constexpr int rightMargin = 16;
constexpr int versionGap = 8; // between the wordmark and the version
} // namespace

StatusFooter::StatusFooter()
{
    setInterceptsMouseClicks (false, false);
    setSize (1100, 28);
}

juce::String StatusFooter::formatKilohertz (double hz)
{
    const auto kilohertz = hz / 1000.0;
    const auto whole = std::round (kilohertz);

    // approximatelyEqual decides between whole and one-decimal output. Example: 44100 gives 44.1,
    // which does not equal its rounding 44, so "44.1 kHz"; 96000 gives exactly 96, so "96 kHz".
    const auto number = juce::approximatelyEqual (kilohertz, whole) ? juce::String ((juce::int64) whole)
                                                                    : juce::String (kilohertz, 1);
    return number + " kHz";
}

juce::String StatusFooter::versionText()
{
    return "v" VORRELS_VERSION_STRING;
}

juce::StringArray StatusFooter::statusRuns() const
{
    // The separators are runs of their own, so paint can colour the last run (CPU) alone; paint
    // relies on the CPU run coming last.
    return { "RATE " + formatKilohertz (sampleRate),
             separator,
             "VOICES " + juce::String (voiceCount),
             separator,
             juce::String::formatted ("CPU %.1f %%", (double) cpuLoad) };
}

juce::String StatusFooter::getStatusText() const
{
    return statusRuns().joinIntoString ({});
}

juce::Rectangle<int> StatusFooter::statusLineArea (const juce::String& line) const
{
    const auto total = theme::textWidth (theme::Value, line);
    // Right-aligns the line so it ends rightMargin from the edge. Example: width 1100 and a 200 px
    // line give 1068 − 200 + 16 = 884, ending at 1084. On a footer narrower than 32 px, x becomes
    // 16 − total.
    const auto x = juce::jmax (0, getWidth() - 2 * rightMargin) - total + rightMargin;
    return { x, 0, total, getHeight() };
}

bool StatusFooter::showIfChanged (const juce::String& oldLine, bool wasHot)
{
    const auto newLine = getStatusText();

    // Same text and same colour mean nothing on screen changes, so no repaint is asked for.
    if (newLine == oldLine && wasHot == cpuIsHot())
        return false;

    // Covering both areas clears pixels the old line drew outside the new one.
    repaint (statusLineArea (oldLine).getUnion (statusLineArea (newLine)));
    return true;
}

bool StatusFooter::setSampleRate (double hz)
{
    const auto oldLine = getStatusText();
    const auto wasHot = cpuIsHot();
    sampleRate = hz;
    return showIfChanged (oldLine, wasHot);
}

bool StatusFooter::setVoiceCount (int count)
{
    // An unchanged count returns before any strings are built.
    if (count == voiceCount)
        return false;

    const auto oldLine = getStatusText();
    const auto wasHot = cpuIsHot();
    voiceCount = count;
    return showIfChanged (oldLine, wasHot);
}

bool StatusFooter::setCpuLoad (float percent)
{
    const auto oldLine = getStatusText();
    const auto wasHot = cpuIsHot();
    cpuLoad = std::isfinite (percent) ? percent : 0.0f; // a broken measurement reads as idle
    return showIfChanged (oldLine, wasHot);
}

void StatusFooter::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (theme::border);
    g.fillRect (0, 0, w, 1);

    const juce::String wordmark ("VORRELS");
    const auto version = versionText();
    const auto wordmarkWidth = theme::textWidth (theme::Wordmark, wordmark);
    const auto versionWidth = theme::textWidth (theme::Value, version);

    g.setColour (theme::textBright);
    g.setFont (theme::makeRoleFont (theme::Wordmark));
    g.drawText (wordmark, leftMargin, 0, wordmarkWidth, h, juce::Justification::centredLeft, true);

    g.setColour (theme::text);
    g.setFont (theme::makeRoleFont (theme::Value));
    g.drawText (version, wordmarkWidth + leftMargin + versionGap, 0, versionWidth, h,
                juce::Justification::centredLeft, true);

    const auto runs = statusRuns();
    // The runs start at the same x that showIfChanged repaints from, and each run then advances x
    // by its own width.
    auto x = statusLineArea (runs.joinIntoString ({})).getX();

    for (int i = 0; i < runs.size(); ++i)
    {
        // The CPU run is the last one statusRuns returns.
        const bool isCpuRun = i == runs.size() - 1;
        g.setColour (isCpuRun && cpuIsHot() ? theme::accent : theme::text);

        const auto runWidth = theme::textWidth (theme::Value, runs[i]);
        g.drawText (runs[i], x, 0, runWidth, h, juce::Justification::centredLeft, true);
        x += runWidth;
    }
}
} // namespace vorrels::ui::widgets

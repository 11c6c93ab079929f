/*
 * Checks StatusFooter's status line (sample rate in kHz, voice count and CPU load joined by
 * separators), the wordmark and version on its left, where the footer draws, and when its setters
 * ask for a repaint. Each setter returns whether the shown text or its colour changed; the
 * editor's timer calls them again and again, so unchanged text must cause no repaint, which
 * RepaintProbe counts over a block of calls. The footer also lets clicks through to what lies
 * beneath it.
 */
#include "ui/RepaintProbe.h"
#include "ui/UiTestBench.h"
#include "ui/editor/StatusFooter.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <limits>

using vorrels::test::UiTestBench;
using vorrels::ui::widgets::StatusFooter;
namespace theme = vorrels::ui::theme;

namespace
{
// Separator placed between the parts of the status line.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// Pixels close to the accent colour: only the CPU run of a hot load is drawn in it.
int accentPixels (const juce::Image& image)
{
    int count = 0;

    // Counts every pixel within distance 48 of theme::accent.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (UiTestBench::colourDistance (image.getPixelAt (x, y), theme::accent) < 48)
                ++count;

    return count;
}
} // namespace

TEST (StatusFooter, KilohertzTextIsWholeOrOneDecimal)
{
    // Whole kilohertz drop the decimal (48000 gives 48 kHz), others keep one (44100 gives 44.1
    // kHz), and a rate a hair above 48000 still prints as 48.
    const struct { double hz; const char* text; } cases[] = {
        { 48000.0, "48 kHz" },   { 44100.0, "44.1 kHz" },   { 96000.0, "96 kHz" },
        { 88200.0, "88.2 kHz" }, { 176400.0, "176.4 kHz" }, { 192000.0, "192 kHz" },
        { 48000.0 * (1.0 + 1.0e-16), "48 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StatusFooter::formatKilohertz (c.hz), c.text) << c.hz;
}

TEST (StatusFooter, StatusLineForRatesAndLoads)
{
    // CPU shows one decimal; a load of 1.0 or more is hot and drawn in accent, and NaN shows 0.0 %
    // and is not hot. A new footer shows one voice.
    const struct { double rate; float load; const char* rateText; const char* cpuText; bool hot; } cases[] = {
        { 48000.0, 0.0f, "RATE 48 kHz", "CPU 0.0 %", false },
        { 44100.0, 0.95f, "RATE 44.1 kHz", "CPU 0.9 %", false }, // 0.95f is just below 0.95
        { 96000.0, 1.0f, "RATE 96 kHz", "CPU 1.0 %", true },
        { 88200.0, 37.26f, "RATE 88.2 kHz", "CPU 37.3 %", true },
        { 192000.0, 100.0f, "RATE 192 kHz", "CPU 100.0 %", true },
        { 48000.0, std::numeric_limits<float>::quiet_NaN(), "RATE 48 kHz", "CPU 0.0 %", false },
    };

    for (const auto& c : cases)
    {
        StatusFooter footer;
        footer.setBounds (0, 0, 1100, 32);
        footer.setSampleRate (c.rate);
        footer.setCpuLoad (c.load);

        EXPECT_EQ (footer.getStatusText(), juce::String (c.rateText) + dot + "VOICES 1" + dot + c.cpuText) << c.load;

        const auto image = UiTestBench::paint (footer);
        EXPECT_EQ (accentPixels (image) > 0, c.hot) << c.load;

        // The line ends 16 px from the right edge; the wordmark starts 16 px from the left.
        const auto ink = UiTestBench::inkBounds (image, juce::Colours::black, { 0, 2, 1100, 30 });
        EXPECT_NEAR (ink.getRight(), 1100 - 16, 3) << c.load;
        EXPECT_NEAR (ink.getX(), 16, 2);
    }
}

TEST (StatusFooter, SettersAskForARepaintOnlyWhenTheShownTextChanges)
{
    StatusFooter footer;
    footer.setBounds (0, 0, 1100, 32);

    EXPECT_FALSE (footer.setSampleRate (48000.0));
    // One step above 48000 prints the same text, so nothing changes.
    EXPECT_FALSE (footer.setSampleRate (std::nextafter (48000.0, 1.0e6)));
    EXPECT_TRUE (footer.setSampleRate (44100.0));
    EXPECT_FALSE (footer.setVoiceCount (1));
    EXPECT_TRUE (footer.setVoiceCount (2));

    EXPECT_FALSE (footer.setCpuLoad (0.0f));
    // 0.04 rounds to 0.0 like 0.0 did, while 0.06 rounds to 0.1.
    EXPECT_FALSE (footer.setCpuLoad (0.04f)); // still "CPU 0.0 %"
    EXPECT_TRUE (footer.setCpuLoad (0.06f));
    EXPECT_TRUE (footer.setCpuLoad (0.99f)); // "CPU 1.0 %" in the text colour
    EXPECT_TRUE (footer.setCpuLoad (1.0f));  // the same text, now in the accent colour
    // 1.01 still reads 1.0 % and is still hot, so neither text nor colour changes.
    EXPECT_FALSE (footer.setCpuLoad (1.01f));
}

TEST (StatusFooter, LeftPartShowsWordmarkAndProjectVersion)
{
    EXPECT_EQ (StatusFooter::versionText(), juce::String ("v") + VORRELS_VERSION_STRING);
    EXPECT_TRUE (juce::String (VORRELS_VERSION_STRING).matchesWildcard ("*.*.*", false));

    StatusFooter footer;
    footer.setBounds (0, 0, 1100, 32);
    const auto image = UiTestBench::paint (footer);
    const auto wordmarkWidth = theme::textWidth (theme::Wordmark, "VORRELS");

    // Wordmark from x 16, the version 8 px after it, and the hairline along the top.
    EXPECT_FALSE (UiTestBench::inkBounds (image, juce::Colours::black, { 16, 2, wordmarkWidth, 28 }).isEmpty());
    // The version starts 8 px after the wordmark, at 16 + width + 8 = width + 24, and a 40 px box
    // there must hold ink.
    EXPECT_FALSE (UiTestBench::inkBounds (image, juce::Colours::black, { wordmarkWidth + 24, 2, 40, 28 }).isEmpty());
    // Row 0 is the border hairline, row 1 the black background.
    EXPECT_EQ (image.getPixelAt (500, 0), theme::border);
    EXPECT_EQ (image.getPixelAt (500, 1), juce::Colours::black);
}

TEST (StatusFooter, NarrowFooterRunsOffTheLeftEdge)
{
    StatusFooter footer;
    // Too narrow for the text; the paint must still give an image of the footer's 20 px width.
    footer.setBounds (0, 0, 20, 32);
    const auto image = UiTestBench::paint (footer);
    EXPECT_EQ (image.getWidth(), 20);
}

TEST (StatusFooter, ClicksReachTheComponentBeneath)
{
    juce::Component parent;
    juce::TextButton beneath ("beneath");
    StatusFooter footer;
    parent.setBounds (0, 0, 1100, 40);
    beneath.setBounds (0, 0, 1100, 40);
    // The footer lies over the top 32 px of the button, and the click at (1000, 16) falls inside
    // both.
    footer.setBounds (0, 0, 1100, 32);
    parent.addAndMakeVisible (beneath);
    parent.addAndMakeVisible (footer);

    int clicks = 0;
    beneath.onClick = [&] { ++clicks; };
    UiTestBench::click (parent, { 1000.0f, 16.0f });
    EXPECT_EQ (clicks, 1);
}

TEST (StatusFooter, TimerTicksWithTheSameTextsPaintNothing)
{
    StatusFooter footer;
    footer.setBounds (0, 0, 1100, 32);
    footer.setSampleRate (44100.0);
    footer.setCpuLoad (2.31f);

    vorrels::test::RepaintProbe probe (footer);
    EXPECT_EQ (probe.run (50), 0);

    // What the editor's 50 ms timer does, with loads that round to the same text.
    EXPECT_EQ (probe.during ([&]
    {
        // 2.31, 2.28, 2.34 and 2.26 all round to 2.3, so repeating the setters changes no text.
        for (const auto load : { 2.31f, 2.28f, 2.34f, 2.26f })
        {
            footer.setSampleRate (44100.0);
            footer.setVoiceCount (1);
            footer.setCpuLoad (load);
        }
    }), 0);

    // 2.36 rounds to 2.4, a new text, so at least one repaint is asked for.
    EXPECT_GT (probe.during ([&] { footer.setCpuLoad (2.36f); }), 0); // "CPU 2.4 %"
}

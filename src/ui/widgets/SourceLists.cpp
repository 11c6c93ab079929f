/*
 * Lays out the two source cards: a themed background, a caption strip, then up to two rows of
 * source chips. Each card creates its chips through makeChip, which binds them to the parameter
 * state and adds them as children, while the card keeps ownership. paint draws the shared card and
 * caption. resized asks stackRows for the row positions and then sets chip bounds: one full-width
 * chip per row for the envelopes, and two columns for MIDI.
 */
#include "ui/widgets/SourceLists.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui::widgets
{
namespace
{
/** Stacking of a source card: caption strip, then up to two chip rows of 44 px, inside an 8 px margin. */
struct SourceRows
{
    int y1 = 0, r1 = 0, y2 = 0, r2 = 0;
};

// Hands out the inner height (height less two 8 px margins) in order: caption 16, gap 4, row 44,
// gap 4, row 44. Each part gets what is left when the height runs short, so the second row shrinks
// first. Example: height 120 gives rows of 44 and 36 at y 28 and 76; height 60 gives a first row
// of 24 and an empty second.
SourceRows stackRows (int height)
{
    const int ih = juce::jmax (height - 16, 0);
    int rest = ih;
    const auto take = [&rest] (int wanted)
    {
        // Never more than is left, and never below zero.
        const int got = juce::jlimit (0, juce::jmax (rest, 0), wanted);
        rest -= got;
        return got;
    };

    const int hc = take (16);
    const int g1 = take (4);
    SourceRows rows;
    rows.r1 = take (44);
    const int g2 = take (4);
    rows.r2 = take (44);
    rows.y1 = 8 + hc + g1;
    rows.y2 = rows.y1 + rows.r1 + g2;
    return rows;
}

void paintSourceCard (juce::Component& card, juce::Graphics& g, const juce::String& caption)
{
    const int w = card.getWidth(), h = card.getHeight();
    theme::paintCardBackground (g, card.getLocalBounds());
    theme::drawCaption (g, { 8, 8, juce::jmax (w - 16, 0), juce::jmin (juce::jmax (h - 16, 0), 16) }, caption,
                        theme::text);
}

std::unique_ptr<SourceChip> makeChip (juce::Component& owner, juce::AudioProcessorValueTreeState& state,
                                      const char* id, const char* label)
{
    // The card's member owns the chip; addAndMakeVisible only makes it a child.
    auto chip = std::make_unique<SourceChip> (id, label);
    chip->setParameterState (&state);
    owner.addAndMakeVisible (*chip);
    return chip;
}
} // namespace

EnvelopeSourceList::EnvelopeSourceList (juce::AudioProcessorValueTreeState& state)
    : dcw1Chip (makeChip (*this, state, "dcw1Env", "DCW 1 ENV")),
      dcw2Chip (makeChip (*this, state, "dcw2Env", "DCW 2 ENV"))
{
}

void EnvelopeSourceList::paint (juce::Graphics& g)
{
    paintSourceCard (*this, g, "ENVELOPES");
}

void EnvelopeSourceList::resized()
{
    const int iw = juce::jmax (getWidth() - 16, 0);
    const auto rows = stackRows (getHeight());
    dcw1Chip->setBounds (8, rows.y1, iw, rows.r1);
    dcw2Chip->setBounds (8, rows.y2, iw, rows.r2);
}

MidiSourceGrid::MidiSourceGrid (juce::AudioProcessorValueTreeState& state)
    : chips { makeChip (*this, state, "velocity", "VEL"), makeChip (*this, state, "key", "KEY"),
              makeChip (*this, state, "modwheel", "MOD W"), makeChip (*this, state, "aftertouch", "A.T.") }
{
}

void MidiSourceGrid::paint (juce::Graphics& g)
{
    paintSourceCard (*this, g, "MIDI");
}

void MidiSourceGrid::resized()
{
    const int iw = juce::jmax (getWidth() - 16, 0);
    const auto rows = stackRows (getHeight());
    // Even split: each column takes half of the width less the 4 px gap. Example: iw = 184 gives
    // 90, 4 and 90.
    int cl = juce::jmax (0, juce::jmin (iw, (iw - 4) / 2));
    int cg = juce::jmin (iw - cl, 4);
    int cr = iw - cl - cg;

    // Even halves while they hold every label whole; otherwise the columns take their widths from
    // their longest labels ("MOD W" is the widest) and share what is left over, or short, evenly.
    const int leftNeeds = juce::jmax (chips[0]->widthForWholeLabel(), chips[2]->widthForWholeLabel());
    const int rightNeeds = juce::jmax (chips[1]->widthForWholeLabel(), chips[3]->widthForWholeLabel());
    if ((cl < leftNeeds || cr < rightNeeds) && iw > 4)
    {
        const int both = iw - 4;
        // Each column gets its need plus half the surplus, or minus half the shortfall. Example:
        // both = 180 with needs of 110 and 80 is 10 short, so the left gets 105 and the right 75.
        cl = juce::jlimit (0, both, leftNeeds + (both - leftNeeds - rightNeeds) / 2);
        cg = 4;
        cr = both - cl;
    }

    chips[0]->setBounds (8, rows.y1, cl, rows.r1);
    chips[1]->setBounds (8 + cl + cg, rows.y1, cr, rows.r1);
    chips[2]->setBounds (8, rows.y2, cl, rows.r2);
    chips[3]->setBounds (8 + cl + cg, rows.y2, cr, rows.r2);
}
} // namespace vorrels::ui::widgets

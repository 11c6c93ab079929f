/*
 * Checks the single-canvas page's layout and the wiring from each of its controls to the
 * processor's parameters. PageRig owns a test bench and the page built on its processor.
 * controlsOf walks the visible component tree and keys each recognised control as "card/kind
 * label", and actuate works a control with the click, drag, wheel, key or selection a user would
 * give. The parameter test snapshots every ranged parameter before and after each actuation, so a
 * control passes only when exactly its mapped parameter moves. The layout tests pin child bounds
 * at full width and at two narrower widths.
 */
#include "ui/views/SingleCanvasView.h"
#include "ui/UiTestBench.h"
#include "ui/widgets/WaveCell.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using vorrels::test::UiTestBench;
using vorrels::ui::views::SingleCanvasView;
using namespace vorrels::ui::widgets;
using Rect = juce::Rectangle<int>;

namespace
{
struct PageRig
{
    UiTestBench bench;
    // Members are built in declaration order, so bench exists before page is handed its processor.
    SingleCanvasView page { bench.processor };

    PageRig()
    {
        // The bounds expected in ChildrenAtTheirPlaces are written against this 1100 x 568 size.
        page.setBounds (0, 0, 1100, 568);
        // controlsOf stops at the first invisible component, so a hidden page would yield no
        // controls at all.
        page.setVisible (true);
    }

    // The page's direct child that holds c, named as the page names it.
    juce::String cardOf (juce::Component& c)
    {
        // A control outside these eight cards gets an empty card name, so its key starts with "/"
        // and matches no table entry.
        const std::pair<juce::Component*, const char*> cards[] = {
            { &page.getOsc1Card(), "osc1Card" },     { &page.getOsc2Card(), "osc2Card" },
            { &page.getDetuneBar(), "detuneBar" },   { &page.getSubStrip(), "subStrip" },
            { &page.getNoiseStrip(), "noiseStrip" }, { &page.getFilterPanel(), "filterPanel" },
            { &page.getDriveCard(), "driveCard" },   { &page.getLfoCard(), "lfoCard" },
        };
        // isParentOf matches descendants at any depth, so a knob nested inside a card still maps
        // to that card.
        for (auto [card, name] : cards)
            if (card == &c || card->isParentOf (&c))
                return name;
        return {};
    }
};

// Every visible control on the page, named "card/kind label".
std::map<juce::String, juce::Component*> controlsOf (PageRig& rig)
{
    std::map<juce::String, juce::Component*> found;
    // Held in a std::function so the lambda can call itself through the captured reference.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (! c.isVisible())
            return; // not on the page for the user

        juce::String name;
        // Only the first matching kind names a component. Chips with an empty title get no name
        // but are still descended into.
        if (auto* knob = dynamic_cast<KnobWidget*> (&c))
            name = "knob " + knob->getCaption();
        else if (auto* chip = dynamic_cast<ValueChip*> (&c); chip != nullptr && chip->getTitle().isNotEmpty())
            name = "chip " + chip->getTitle();
        else if (auto* dropdown = dynamic_cast<ChoiceDropdown*> (&c))
            name = "dropdown " + dropdown->getComboBox().getTitle();
        else if (dynamic_cast<NoiseStrip::RoutingBar*> (&c) != nullptr)
            name = "bar routing";
        else if (dynamic_cast<DetuneBar*> (&c) != nullptr)
            name = "bar detune";
        else if (auto* cell = dynamic_cast<WaveCell*> (&c))
            name = "cell " + juce::String (cell->getWaveIndex());
        else if (dynamic_cast<DriveThumbnail*> (&c) != nullptr)
            name = "thumbnail";

        if (name.isNotEmpty())
        {
            // For example, the filter panel's cutoff chip becomes "filterPanel/chip CUTOFF".
            const auto key = rig.cardOf (c) + "/" + name;
            // A duplicate is reported, and the later control then replaces the earlier one in the
            // map.
            EXPECT_EQ (found.count (key), 0u) << "two controls named " << key;
            found[key] = &c;
            // Returning here skips the bar's children, so that chip never gets a key and is not
            // expected in the table.
            if (dynamic_cast<DetuneBar*> (&c) != nullptr)
                return; // its chip only shows the bar's value
        }

        // Named and unnamed components are both descended into, which is how wave cells and chips
        // inside the cards are reached.
        for (auto* child : c.getChildren())
            walk (*child);
    };
    walk (rig.page);
    return found;
}

// Keys each ranged parameter's normalised value by its ID; parameters that are not
// RangedAudioParameter are left out.
std::map<juce::String, float> parameterValues (VorrelsAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[ranged->getParameterID()] = ranged->getValue();
    return values;
}

// Uses exact float comparison, so any movement at all counts. before.at throws if a parameter ID
// was not in the earlier snapshot.
std::set<juce::String> changedSince (const std::map<juce::String, float>& before, VorrelsAudioProcessor& processor)
{
    std::set<juce::String> changed;
    for (const auto& [id, value] : parameterValues (processor))
        if (value != before.at (id))
            changed.insert (id);
    return changed;
}

// Works the control as a user would. Attempts: 0 up (or right), 1 down (or left), 2 a toggle.
void actuate (PageRig& rig, juce::Component& c, int attempt)
{
    auto& page = rig.page;
    // The bench's click, drag and wheel are sent to the page, so the control's centre is converted
    // into page coordinates.
    const auto centre = page.getLocalPoint (&c, c.getLocalBounds().getCentre().toFloat());
    // Attempts 0 and 2 both push upwards; only attempt 1 goes down.
    const int direction = attempt == 1 ? -1 : 1;

    if (auto* dropdown = dynamic_cast<ChoiceDropdown*> (&c))
    {
        auto& box = dropdown->getComboBox();
        // Flips between item IDs 1 and 2, so the selection always changes; listeners are notified
        // before this call returns.
        box.setSelectedId (box.getSelectedId() == 1 ? 2 : 1, juce::sendNotificationSync);
    }
    else if (dynamic_cast<NoiseStrip::RoutingBar*> (&c) != nullptr)
        UiTestBench::click (page, page.getLocalPoint (&c, juce::Point<float> (direction > 0 ? (float) c.getWidth() - 1.0f : 0.0f, 4.0f)));
    else if (dynamic_cast<WaveCell*> (&c) != nullptr)
        UiTestBench::click (page, centre);
    else if (dynamic_cast<DriveThumbnail*> (&c) != nullptr)
        UiTestBench::drag (page, centre, centre.translated (0.0f, -30.0f * (float) direction));
    else if (dynamic_cast<ValueChip*> (&c) != nullptr)
        UiTestBench::pressKey (c, attempt == 2 ? juce::KeyPress (juce::KeyPress::spaceKey)
                                               : juce::KeyPress (direction > 0 ? juce::KeyPress::upKey : juce::KeyPress::downKey));
    else
        UiTestBench::wheel (page, centre, 0.5f * (float) direction);
}
} // namespace

TEST (SingleCanvasView, ChildrenAtTheirPlaces)
{
    PageRig rig;
    auto& p = rig.page;
    // Columns sit 8 px apart: left 8..288, middle 296..864, right 872..1092, leaving an 8 px
    // margin at 1100.
    EXPECT_EQ (p.getOsc1Card().getBounds(), Rect (8, 0, 280, 200));
    EXPECT_EQ (p.getDetuneBar().getBounds(), Rect (8, 208, 280, 32));
    EXPECT_EQ (p.getOsc2Card().getBounds(), Rect (8, 248, 280, 200));
    EXPECT_EQ (p.getSubStrip().getBounds(), Rect (8, 456, 280, 52));
    EXPECT_EQ (p.getNoiseStrip().getBounds(), Rect (8, 516, 280, 52));
    EXPECT_EQ (p.getFilterPanel().getBounds(), Rect (296, 0, 568, 492));
    EXPECT_EQ (p.getDriveCard().getBounds(), Rect (296, 500, 568, 68));
    EXPECT_EQ (p.getLfoCard().getBounds(), Rect (872, 0, 220, 204));
    EXPECT_EQ (p.getEnvelopeSources().getBounds(), Rect (872, 212, 220, 128));
    EXPECT_EQ (p.getMidiSources().getBounds(), Rect (872, 348, 220, 128));
    EXPECT_EQ (p.getMatrixButton().getBounds(), Rect (872, 524, 220, 44));

    // At full width every direct child of the page is shown.
    for (auto* child : p.getChildren())
        EXPECT_TRUE (child->isVisible());
}

TEST (SingleCanvasView, NarrowerPageShrinksTheRightColumnThenTheMiddle)
{
    PageRig rig;
    auto& p = rig.page;
    p.setSize (1000, 568);
    // At 1000 the right column alone gives up the 100 px: 872 + 120 + 8 = 1000.
    EXPECT_EQ (p.getLfoCard().getBounds(), Rect (872, 0, 120, 204));
    EXPECT_EQ (p.getFilterPanel().getWidth(), 568);

    p.setSize (800, 568);
    // At 800 the right column is already gone, so the middle takes the loss: 296 + 496 + 8 = 800.
    EXPECT_EQ (p.getFilterPanel().getBounds(), Rect (296, 0, 496, 492));
    EXPECT_EQ (p.getMatrixButton().getWidth(), 0);
    EXPECT_EQ (p.getOsc1Card().getWidth(), 280);
}

TEST (SingleCanvasView, MatrixButtonAsksForTheMatrixOnce)
{
    PageRig rig;
    auto& button = rig.page.getMatrixButton();
    EXPECT_EQ (button.getButtonText(), juce::String::fromUTF8 ("EXPAND MATRIX  \xe2\x86\x97"));
    EXPECT_EQ (button.getTooltip(), "Open the modulation matrix");

    UiTestBench::click (rig.page, { 980.0f, 545.0f }); // no callback yet: nothing happens

    int asked = 0;
    rig.page.onOpenMatrix = [&asked] { ++asked; };
    // (980, 545) lies inside the matrix button, which spans x 872..1092 and y 524..568; one click
    // must call the callback exactly once.
    UiTestBench::click (rig.page, { 980.0f, 545.0f });
    EXPECT_EQ (asked, 1);
}

TEST (SingleCanvasView, EveryControlMovesExactlyItsParameter)
{
    PageRig rig;

    // Maps every expected control key to the one parameter ID it must change. The check runs both
    // ways: every entry must be on the page and every control found must be in the table.
    std::map<juce::String, juce::String> table = {
        { "detuneBar/bar detune", "osc2Detune" },
        { "subStrip/knob LEVEL", "subLevel" },
        { "subStrip/chip LVL", "subLevel" },
        { "noiseStrip/dropdown Noise colour", "noiseColour" },
        { "noiseStrip/bar routing", "noiseRouting" },
        { "noiseStrip/knob LEVEL", "noiseLevel" },
        { "noiseStrip/chip LVL", "noiseLevel" },
        { "filterPanel/dropdown Filter model", "filterModel" },
        { "filterPanel/chip ON", "filterEnabled" },
        { "filterPanel/chip CUTOFF", "filterCutoff" },
        { "filterPanel/chip RESO", "filterReso" },
        { "filterPanel/chip ENV", "filterEnvAmount" },
        { "filterPanel/chip A", "filterAttack" },
        { "filterPanel/chip D", "filterDecay" },
        { "filterPanel/chip S", "filterSustain" },
        { "filterPanel/chip R", "filterRelease" },
        { "driveCard/dropdown Drive mode", "driveMode" },
        { "driveCard/thumbnail", "drive" },
        { "driveCard/chip ON", "driveEnabled" },
        { "driveCard/chip AMOUNT", "drive" },
        { "lfoCard/chip RATE", "lfo1Rate" },
        { "lfoCard/chip DEPTH", "lfo1Depth" },
        { "lfoCard/dropdown LFO shape", "lfo1Shape" },
        { "lfoCard/chip SYNC", "lfo1Sync" },
        { "lfoCard/chip BPM", "lfoSyncBpm" },
    };
    // Both oscillator cards get the same controls with osc1 or osc2 IDs; drift maps to the shared
    // oscDrift from either card.
    for (const juce::String osc : { "1", "2" })
    {
        const auto card = "osc" + osc + "Card/", prefix = "osc" + osc;
        // Eight wave cells per card, indexed 0 to 7, all driving the card's Wave parameter.
        for (int cell = 0; cell < 8; ++cell)
            table[card + "cell " + juce::String (cell)] = prefix + "Wave";
        table[card + "chip A"] = prefix + "DcwAttack";
        table[card + "chip D"] = prefix + "DcwDecay";
        table[card + "chip S"] = prefix + "DcwSustain";
        table[card + "chip R"] = prefix + "DcwRelease";
        // The chained assignment gives the knob and the chip the same ID.
        table[card + "knob DCW"] = table[card + "chip DCW"] = prefix + "DcwDepth";
        table[card + "knob LEVEL"] = table[card + "chip LVL"] = prefix + "Level";
        table[card + "knob DRIFT"] = table[card + "chip DRIFT"] = "oscDrift";
    }

    const auto controls = controlsOf (rig);
    for (const auto& [name, id] : table)
        EXPECT_EQ (controls.count (name), 1u) << "missing on the page: " << name;

    for (const auto& [name, control] : controls)
    {
        SCOPED_TRACE (name);
        // ASSERT ends the test here, since table.at would throw on an unknown name.
        ASSERT_EQ (table.count (name), 1u) << "a control the table does not know";
        const auto& id = table.at (name);

        // A wave cell changes nothing when its wave is already chosen: choose another first.
        if (auto* cell = dynamic_cast<WaveCell*> (control))
            rig.bench.setValue (id, cell->getWaveIndex() == 0 ? 1.0f : 0.0f);

        std::set<juce::String> changed;
        // Attempts stop as soon as something changes. Attempt 1 reverses the direction; attempt 2
        // gives chips a space press, which covers the on/off and sync chips.
        for (int attempt = 0; attempt < 3 && changed.empty(); ++attempt) // at an end, go the other way
        {
            const auto before = parameterValues (rig.bench.processor);
            actuate (rig, *control, attempt);
            changed = changedSince (before, rig.bench.processor);
        }

        // Both a control that changes nothing and one that also moves another parameter fail this
        // check.
        EXPECT_EQ (changed, std::set<juce::String> { id });
        // Handles messages queued by this actuation before the next control is worked and
        // snapshotted.
        UiTestBench::deliverPendingMessages();
    }
}

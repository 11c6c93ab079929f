/*
 * Builds the editor's top bar and keeps it in step with the parameter state. The constructor binds
 * GLIDE, LEGATO and MASTER through attachIfPresent, so a missing parameter leaves its control
 * unbound. The octave works differently: the step chips call stepOctave, which writes the choice
 * parameter inside a gesture. The label changes only when OctaveListener posts refreshOctaveLabel
 * back to the message thread. resized places every child at fixed pixel positions and records the
 * divider columns that paint then draws, so paint relies on a prior layout.
 */
#include "ui/editor/Header.h"

#include "ui/theme/Theme.h"

#include <array>
#include <cmath>

namespace vorrels::ui
{
namespace
{
    // Every parameter looked up here by name (Header::parameterIds hands them to the layout check).
    enum BoundId { octaveId, glideTimeId, legatoId, outputGainId, numBoundIds };
    // The strings must stay in the same order as BoundId, because each enum value is used as an
    // index into this array.
    constexpr std::array<const char*, numBoundIds> boundIds { "octave", "glideTime", "legato", "outputGain" };
} // namespace

juce::StringArray Header::parameterIds()
{
    // Builds the StringArray from the raw pointer array and its count, so it holds the same ids in
    // the same order.
    return { boundIds.data(), (int) boundIds.size() };
}

namespace
{
constexpr int noOctaveShift = 2; // index of "0" among the octave choices
const juce::String minusSign = juce::String::fromUTF8 ("\xe2\x88\x92");

// Gives nullptr when the id is missing or is not a choice parameter, and every caller checks for
// that.
juce::AudioParameterChoice* octaveParameter (juce::AudioProcessorValueTreeState& state)
{
    return dynamic_cast<juce::AudioParameterChoice*> (state.getParameter (boundIds[octaveId]));
}

// Lets the constructor forward to callbacks the editor may never fill: an empty one does nothing.
void fire (const std::function<void()>& callback)
{
    if (callback)
        callback();
}

juce::Rectangle<float> outlineArea (juce::Rectangle<int> bounds)
{
    // Insets the outline by half a pixel so the stroke falls on whole pixels; a 28×28 chip gives
    // (0.5, 0.5, 27, 27), and jmax keeps zero-sized bounds from giving a negative size.
    return { 0.5f, 0.5f, (float) juce::jmax (bounds.getWidth() - 1, 0), (float) juce::jmax (bounds.getHeight() - 1, 0) };
}

void drawFocusOutline (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    g.setColour (theme::focus);
    g.drawRoundedRectangle (outlineArea (bounds), 2.0f, 2.0f);
}

// Text colour of the header's small buttons.
juce::Colour chipTextColour (const juce::Component& chip, bool hovered)
{
    if (! chip.isEnabled())
        return theme::textDisabled;

    return hovered ? theme::textBright : theme::text;
}

template <typename Attachment, typename Control>
std::unique_ptr<Attachment> attachIfPresent (juce::AudioProcessorValueTreeState& state, const juce::String& id,
                                             Control& control)
{
    // The attachment stays null in that case, which the destructor's reset calls handle.
    if (state.getParameter (id) == nullptr)
        return {}; // the control stays unbound

    return std::make_unique<Attachment> (state, id, control);
}
} // namespace

juce::String octaveLabelText (int index)
{
    // Counts away from index 2: index 0 gives "OCT", the minus sign and 2; index 3 gives "OCT +1".
    if (index < noOctaveShift)
        return "OCT " + minusSign + juce::String (noOctaveShift - index);

    if (index > noOctaveShift)
        return "OCT +" + juce::String (index - noOctaveShift);

    return "OCT 0";
}

//==============================================================================
Header::Header (juce::AudioProcessorValueTreeState& state)
    : parameterState (state)
{
    addAndMakeVisible (presetStrip);
    presetStrip.onPreviousPreset = [this] { fire (onPreviousPreset); };
    presetStrip.onNextPreset = [this] { fire (onNextPreset); };
    presetStrip.onBrowse = [this] { fire (onBrowse); };

    addAndMakeVisible (abChip);

    octaveLabel.setJustificationType (juce::Justification::centred);
    octaveLabel.setColour (juce::Label::textColourId, theme::text);
    octaveLabel.setFont (theme::makeRoleFont (theme::Caption));
    addAndMakeVisible (octaveLabel);

    octaveDownChip.setTooltip (juce::String::fromUTF8 ("Octave \xe2\x88\x92" "1"));
    octaveDownChip.setHelpText ("Lower the oscillator octave by one step.");
    octaveDownChip.onClick = [this] { stepOctave (-1); };
    octaveUpChip.setTooltip ("Octave +1");
    octaveUpChip.setHelpText ("Raise the oscillator octave by one step.");
    octaveUpChip.onClick = [this] { stepOctave (1); };
    addAndMakeVisible (octaveDownChip);
    addAndMakeVisible (octaveUpChip);

    // Created before the first refreshOctaveLabel, so the label starts from the parameter's
    // current index and then follows its changes.
    octaveListener = std::make_unique<OctaveListener> (*this, parameterState);
    refreshOctaveLabel();

    glideKnob = std::make_unique<widgets::KnobWidget> (0, false, false);
    glideKnob->hideValueText();
    glideKnob->setCaption ("GLIDE");
    glideKnob->setTooltipAndHelpText (juce::String::fromUTF8 ("portamento time \xc2\xb7 0 = off"));
    addAndMakeVisible (*glideKnob);
    glideAttachment = attachIfPresent<widgets::KnobAttachment> (parameterState, boundIds[glideTimeId], *glideKnob);

    legatoButton.setTooltip (juce::String::fromUTF8 ("legato \xe2\x80\x94 retrigger envelopes only on note transitions, not on every note."));
    legatoButton.setHelpText ("Toggle legato envelope retriggering.");
    addAndMakeVisible (legatoButton);
    legatoAttachment = attachIfPresent<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameterState, boundIds[legatoId],
                                                                                              legatoButton);

    masterKnob = std::make_unique<widgets::KnobWidget> (1, false, false);
    masterKnob->hideValueText();
    masterKnob->setCaption ("MASTER");
    masterKnob->setTooltipAndHelpText ("master output gain");
    addAndMakeVisible (*masterKnob);
    masterAttachment = attachIfPresent<widgets::KnobAttachment> (parameterState, boundIds[outputGainId], *masterKnob);

    addAndMakeVisible (settingsButton);
    settingsButton.onClick = [this] { fire (onSettings); };
}

Header::~Header()
{
    // Dropping the listener first stops new refreshes from being posted during teardown. One
    // already posted is skipped by its SafePointer.
    octaveListener.reset(); // no refresh is posted from here on
    legatoAttachment.reset();
    masterAttachment.reset();
    glideAttachment.reset();
}

void Header::setPresetInfo (int number, int count)
{
    presetStrip.setPresetInfo (number, count);
}

void Header::setPresetName (const juce::String& name)
{
    presetStrip.setPresetName (name);
}

void Header::stepOctave (int delta)
{
    auto* octave = octaveParameter (parameterState);

    if (octave == nullptr)
        return;

    const auto current = octave->getIndex();
    // Clamps to the valid choices: at index 0 with delta −1 the target stays 0, so the early
    // return below fires.
    const auto target = juce::jlimit (0, octave->choices.size() - 1, current + delta);

    if (target == current)
        return; // at the end of the range: no gesture

    const auto& range = octave->getNormalisableRange();
    // Snaps the index to a legal value and maps it to 0…1, which is what setValueNotifyingHost
    // expects; the jlimit guards against float error.
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue ((float) target));

    // Wrapping the single set in begin/end lets the host record one step as one edit.
    octave->beginChangeGesture();
    octave->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    octave->endChangeGesture();
    // The display follows through the listener.
}

void Header::refreshOctaveLabel()
{
    const auto* octave = octaveParameter (parameterState);
    // Without the parameter the label shows the unshifted "OCT 0".
    octaveLabel.setText (octaveLabelText (octave != nullptr ? octave->getIndex() : noOctaveShift),
                         juce::dontSendNotification); // repaints only when the text changes
}

void Header::resized()
{
    const auto h = getHeight();
    // Centres a square child vertically; for example, a height of 60 and size 28 give y = 16.
    const auto centredY = [h] (int size) { return (h - size) / 2; };

    dividerXs.clear();
    // dividerXs is cleared first so that repeated layouts don't add up divider positions.
    presetStrip.setBounds (128, centredY (36), 372, 36);
    dividerXs.push_back (516);
    abChip.setBounds (533, centredY (28), 48, 28);

    // The right-hand group, placed from the right edge leftwards.
    auto x = getWidth();
    // At a width of 1000: settings 956–984, master 884–940, divider 867, legato 791–851, glide
    // 731–783, divider 714, up chip 670–698, down chip 634–662, label 570–626. Each group leaves a
    // 16 px gap, and each divider takes one column.
    settingsButton.setBounds (x - 44, centredY (28), 28, 28);
    x -= 60;

    if (masterKnob != nullptr)
    {
        masterKnob->setBounds (x - 56, centredY (56), 56, 56);
        x -= 72;
    }

    // The single column given up here is the divider's own, so the controls on either side keep
    // their gaps.
    x -= 1;
    dividerXs.push_back (x);
    legatoButton.setBounds (x - 76, centredY (28), 60, 28);
    x -= 84;

    if (glideKnob != nullptr)
    {
        glideKnob->setBounds (x - 52, centredY (52), 52, 52);
        x -= 68;
    }

    x -= 1;
    dividerXs.push_back (x);
    octaveUpChip.setBounds (x - 44, centredY (28), 28, 28);
    // The step leaves room between the two chips for nothing but the gap; the label sits 8 px left
    // of the down chip.
    x -= 80;
    octaveDownChip.setBounds (x, centredY (28), 28, 28);
    octaveLabel.setBounds (x - 64, centredY (28), 56, 28);
}

void Header::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (theme::border);
    // A one-pixel border along the bottom edge.
    g.fillRect (0, h - 1, w, 1);

    // A diamond 8 px across before the wordmark.
    const auto m = (float) (h / 2);
    juce::Path diamond;
    // The four points at (20, m−4), (24, m), (20, m+4) and (16, m) make a diamond 8 px wide and 8
    // px tall, centred at x = 20.
    diamond.startNewSubPath (20.0f, m - 4.0f);
    diamond.lineTo (24.0f, m);
    diamond.lineTo (20.0f, m + 4.0f);
    diamond.lineTo (16.0f, m);
    diamond.closeSubPath();
    g.setColour (theme::textBright);
    g.fillPath (diamond);

    g.setFont (theme::makeRoleFont (theme::Wordmark));
    g.drawText ("VORRELS", 34, 0, 78, h, juce::Justification::centredLeft, true);

    constexpr int dividerHeight = 20;
    g.setColour (theme::border);
    for (const auto x : dividerXs)
        g.fillRect (x, (h - dividerHeight) / 2, 1, dividerHeight);
}

//==============================================================================
Header::OctaveListener::OctaveListener (Header& h, juce::AudioProcessorValueTreeState& s)
    : header (h), state (s)
{
    // Listens by id, so only octave changes come through, and the destructor removes the same id.
    state.addParameterListener (boundIds[octaveId], this);
}

Header::OctaveListener::~OctaveListener()
{
    state.removeParameterListener (boundIds[octaveId], this);
}

void Header::OctaveListener::parameterChanged (const juce::String&, float)
{
    // Changes may arrive off the message thread, so the label update is posted. The SafePointer
    // drops it if the Header has gone by then.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Header> (&header)]
    {
        if (safe != nullptr)
            safe->refreshOctaveLabel();
    });
}

//==============================================================================
Header::ABChip::ABChip()
{
    setSize (48, 28);
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("A/B compare");
    setHelpText ("Switch between the A and B comparison slots.");
}

void Header::ABChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Header::ABChip::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    // Leaving the chip also clears pressed, so a drag off it doesn't leave it drawn pressed.
    pressed = false;
    repaint();
}

void Header::ABChip::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    pressed = true;
    // The press picks a side by position: on a 48 px chip, x below 24 picks A and anything else
    // picks B.
    showingA = e.x < getWidth() / 2;
    repaint();
}

void Header::ABChip::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

bool Header::ABChip::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // Left and right pick a side and are consumed even when nothing changes. Return and space
    // toggle. Every other key returns false so it goes on to other handlers.
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const bool chooseA = code == juce::KeyPress::leftKey;

        if (showingA != chooseA)
        {
            showingA = chooseA;
            repaint();
        }

        return true;
    }

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
    {
        showingA = ! showingA;
        repaint();
        return true;
    }

    return false;
}

void Header::ABChip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto focused = hasKeyboardFocus (false);

    theme::paintChipBackground (g, getLocalBounds().toFloat(), hovered, pressed, false, focused, isEnabled());

    const auto half = 0.5f * w;
    // The two halves split the width evenly, and jmax keeps the rectangles from going negative at
    // zero width.
    const juce::Rectangle<float> halves[] = { { 0.0f, 0.0f, juce::jmax (half, 0.0f), h },
                                              { half, 0.0f, juce::jmax (w - half, 0.0f), h } };
    const char* letters[] = { "A", "B" };

    g.setFont (theme::makeRoleFont (theme::Caption));

    for (int side = 0; side < 2; ++side)
    {
        // Side 0 is lit when A is showing, and side 1 when it is not.
        const bool lit = (side == 0) == showingA;

        if (lit)
        {
            g.setColour (theme::accentDeep);
            g.fillRoundedRectangle (halves[side], 2.0f);
        }

        g.setColour (lit ? theme::accentSoft : theme::text);
        g.drawText (letters[side], halves[side].toNearestInt(), juce::Justification::centred, true);
    }

    g.setColour (theme::border);
    // A separator 1 px wide centred on the split, inset 4 px at top and bottom.
    g.fillRect (half - 0.5f, 4.0f, 1.0f, h - 8.0f);

    if (focused)
        drawFocusOutline (g, getLocalBounds());
}

//==============================================================================
Header::StepChip::StepChip (const juce::String& chipText)
    : juce::Button (chipText)
{
    setButtonText (chipText);
    setSize (28, 28);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The title depends on the text alone, so any text other than "+1" is titled "Octave down".
    setTitle (chipText == "+1" ? "Octave up" : "Octave down");
}

void Header::StepChip::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    theme::paintChipBackground (g, getLocalBounds().toFloat(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown,
                                false, hasKeyboardFocus (false), isEnabled());

    // A disabled chip takes the disabled colour whatever the hover state.
    g.setColour (chipTextColour (*this, shouldDrawButtonAsHighlighted));
    g.setFont (theme::makeRoleFont (theme::Caption));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
Header::SettingsButton::SettingsButton()
    : juce::Button ("settings")
{
    setSize (28, 28);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Settings");
    setTooltip ("Settings");
}

void Header::SettingsButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                          bool shouldDrawButtonAsDown)
{
    const auto focused = hasKeyboardFocus (false);
    theme::paintChipBackground (g, getLocalBounds().toFloat(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown,
                                false, focused, isEnabled());

    const auto cx = 0.5f * (float) getWidth();
    const auto cy = 0.5f * (float) getHeight();

    // A gear: ring, hub and eight spokes.
    g.setColour (chipTextColour (*this, shouldDrawButtonAsHighlighted));
    g.drawEllipse (cx - 5.0f, cy - 5.0f, 10.0f, 10.0f, 1.4f);
    g.fillEllipse (cx - 1.5f, cy - 1.5f, 3.0f, 3.0f);

    constexpr int spokes = 8;
    constexpr float spokeInner = 8.0f, spokeOuter = 10.4f;

    for (int i = 0; i < spokes; ++i)
    {
        // Eight spokes, one every 45 degrees, running from radius 8 to 10.4, outside the ring of
        // radius 5.
        const auto angle = (float) i * juce::MathConstants<float>::twoPi / (float) spokes;
        const auto c = std::cos (angle);
        const auto s = std::sin (angle);
        g.drawLine (cx + spokeInner * c, cy + spokeInner * s, cx + spokeOuter * c, cy + spokeOuter * s, 1.3f);
    }

    if (focused)
        drawFocusOutline (g, getLocalBounds());
}
} // namespace vorrels::ui

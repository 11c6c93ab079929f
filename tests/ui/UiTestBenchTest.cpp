/*
 * Tests the UI test bench, which lets tests drive components without a window. It reads and sets
 * processor parameters by id in their own units, paints a component into an image, and finds drawn
 * pixels or counts differences between two images. It also sends clicks, drags, wheel moves, key
 * presses and typed text to components. Posted callbacks run only once deliverPendingMessages is
 * called.
 */
#include "UiTestBench.h"

#include <gtest/gtest.h>

using vorrels::test::UiTestBench;

namespace
{
// Paints one known 7 x 8 red rectangle at (5, 6), so the ink bounds and pixel counts below are
// exact.
struct Block : public juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colours::red);
        g.fillRect (5, 6, 7, 8);
    }
};
} // namespace

TEST (UiTestBench, ParametersByIdInTheirOwnUnits)
{
    UiTestBench bench;
    bench.setValue ("filterCutoff", 1000.0f);
    EXPECT_NEAR (bench.value ("filterCutoff"), 1000.0f, 0.5f);
    EXPECT_NEAR (bench.processor.apvts.getRawParameterValue ("filterCutoff")->load(), 1000.0f, 0.5f);

    // A value far above the range is clamped to the cutoff's top of 20000 Hz.
    bench.setValue ("filterCutoff", 1.0e9f); // held to the range
    EXPECT_FLOAT_EQ (bench.value ("filterCutoff"), 20000.0f);

    // An unknown id throws instead of returning a default value.
    EXPECT_THROW (bench.value ("noSuchParameter"), std::invalid_argument);
}

TEST (UiTestBench, PaintsComponentsAndFindsTheirInk)
{
    Block block;
    block.setBounds (0, 0, 30, 20);
    const auto image = UiTestBench::paint (block, juce::Colours::white);

    EXPECT_EQ (image.getWidth(), 30);
    EXPECT_EQ (image.getPixelAt (0, 0), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (5, 6), juce::Colours::red);
    EXPECT_EQ (UiTestBench::inkBounds (image, juce::Colours::white), juce::Rectangle<int> (5, 6, 7, 8));
    // The searched area starts at x 20, right of the block's last column at x 11, so it holds no
    // ink.
    EXPECT_TRUE (UiTestBench::inkBounds (image, juce::Colours::white, { 20, 0, 10, 20 }).isEmpty());
    // Against a blank white image of the same size, only the block's 7 x 8 = 56 red pixels differ.
    EXPECT_EQ (UiTestBench::differingPixels (image, UiTestBench::paint (30, 20, [] (juce::Graphics&) {}, juce::Colours::white)), 56);
}

TEST (UiTestBench, ClicksReachTheChildUnderThePoint)
{
    juce::Component parent;
    juce::TextButton button ("ON"), covered ("OFF");
    juce::Label overlay; // lets clicks through, as static labels do
    parent.setBounds (0, 0, 200, 50);
    button.setBounds (10, 10, 50, 30);
    covered.setBounds (100, 10, 50, 30);
    overlay.setBounds (100, 10, 50, 30);
    // The overlay sits exactly over the second button; without this it would take the click at x
    // 120.
    overlay.setInterceptsMouseClicks (false, false);

    for (auto* child : std::initializer_list<juce::Component*> { &button, &covered, &overlay })
        parent.addAndMakeVisible (child);

    int clicks = 0, coveredClicks = 0;
    button.setClickingTogglesState (true);
    button.onClick = [&] { ++clicks; };
    covered.onClick = [&] { ++coveredClicks; };

    UiTestBench::click (parent, { 30.0f, 20.0f });
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (button.getToggleState());

    UiTestBench::click (parent, { 120.0f, 20.0f });
    EXPECT_EQ (coveredClicks, 1);

    // x 80 lies between the first button (10 to 60) and the second (100 to 150), so neither
    // counter moves.
    UiTestBench::click (parent, { 80.0f, 20.0f }); // between the buttons
    EXPECT_EQ (clicks + coveredClicks, 2);
}

TEST (UiTestBench, DragsAndWheelsMoveASlider)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 200, 20);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.0);
    slider.setVisible (true);
    int gestures = 0;
    slider.onDragStart = [&] { ++gestures; };

    // A drag to x 150 on a 200-wide slider ends about three quarters along, so the value passes
    // 0.5. The drag starts once, counting one gesture.
    UiTestBench::drag (slider, { 5.0f, 10.0f }, { 150.0f, 10.0f });
    EXPECT_GT (slider.getValue(), 0.5);
    EXPECT_EQ (gestures, 1);

    const auto before = slider.getValue();
    UiTestBench::wheel (slider, { 100.0f, 10.0f }, -0.5f);
    EXPECT_LT (slider.getValue(), before);
}

TEST (UiTestBench, KeysAndTypedText)
{
    juce::TextEditor editor;
    editor.setBounds (0, 0, 100, 20);
    bool returned = false, escaped = false;
    editor.onReturnKey = [&] { returned = true; };
    editor.onEscapeKey = [&] { escaped = true; };

    // Text holding a multi-byte character must arrive in the editor unchanged.
    UiTestBench::typeText (editor, juce::String::fromUTF8 ("\xe2\x88\x92" "3.5"));
    EXPECT_EQ (editor.getText(), juce::String::fromUTF8 ("\xe2\x88\x92" "3.5"));

    // The editor posts its Return and Escape callbacks.
    EXPECT_TRUE (UiTestBench::pressKey (editor, juce::KeyPress (juce::KeyPress::returnKey)));
    // The Return callback is posted as a message, so it has not run until pending messages are
    // delivered.
    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (returned);
    UiTestBench::pressKey (editor, juce::KeyPress (juce::KeyPress::escapeKey));
    UiTestBench::deliverPendingMessages();
    EXPECT_TRUE (escaped);
}

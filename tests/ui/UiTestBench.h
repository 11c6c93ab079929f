#pragma once

#include "core/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorrels::test
{
/**
    What the interface tests share: a real processor whose parameter state the widgets bind to,
    painting components into images and reading their pixels, and driving mouse and keyboard input.

    Everything stays offscreen (no window is opened): input is delivered by calling the component's
    own mouse and key handlers, the way JUCE's dispatcher would, on the deepest child under the point.
    Buttons act only when visible (addAndMakeVisible in a parent, or setVisible (true)). Nothing has
    keyboard focus offscreen and the mouse is never "over" anything: set a button's hover state with
    Button::setState. Text beyond ASCII goes in through juce::String::fromUTF8.
*/
class UiTestBench
{
public:
    UiTestBench() = default;

    VorrelsAudioProcessor processor;

    //==============================================================================
    // Parameters, addressed by id.
    juce::RangedAudioParameter& parameter (const juce::String& id);

    /** The parameter's value in its own units. */
    float value (const juce::String& id);

    /** Sets the parameter in its own units, inside one change gesture, as a control would. */
    void setValue (const juce::String& id, float newValue);

    //==============================================================================
    // Painting. Images are opaque: the backdrop fills them before painting.
    static juce::Image paint (juce::Component& component, juce::Colour backdrop = juce::Colours::black);
    static juce::Image paint (int width, int height, const std::function<void (juce::Graphics&)>& painter,
                              juce::Colour backdrop = juce::Colours::black);

    /** Smallest rectangle holding every pixel that differs from the backdrop by more than tolerance
        in any channel (within area, or the whole image); empty when there is none. */
    static juce::Rectangle<int> inkBounds (const juce::Image& image, juce::Colour backdrop,
                                           juce::Rectangle<int> area = {}, int tolerance = 8);

    /** Number of pixels that differ between two images of the same size by more than tolerance. */
    static int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance = 8);

    /** Largest per-channel difference between two colours (alpha included). */
    static int colourDistance (juce::Colour a, juce::Colour b);

    /** Glyphs of the text, laid out as drawText lays them out in font, that come out as the font's
        missing-glyph shape (or empty where a character should have ink). */
    static int missingGlyphs (const juce::Font& font, const juce::String& text);

    /** Writes a PNG, to look at what a test painted. */
    static void savePng (const juce::Image& image, const juce::File& file);

    //==============================================================================
    // Mouse input; positions are in root's coordinates and reach the deepest child under them.
    static juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }
    static juce::ModifierKeys rightButton() { return juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier); }

    static void mouseMove (juce::Component& root, juce::Point<float> position);
    static void click (juce::Component& root, juce::Point<float> position, juce::ModifierKeys buttons = leftButton(),
                       int numberOfClicks = 1);
    static void doubleClick (juce::Component& root, juce::Point<float> position);

    /** Press at from, drag to to in steps, release there: one gesture, as a user's drag. */
    static void drag (juce::Component& root, juce::Point<float> from, juce::Point<float> to, int steps = 4,
                      juce::ModifierKeys buttons = leftButton());

    /** One point of a drag: where the mouse is and which buttons and modifier keys are held there. */
    struct DragStep
    {
        juce::Point<float> position;
        juce::ModifierKeys mods;
    };

    /** Press at the first step, move through the others, release at the last; keys may change on the way.
        afterStep, when set, runs after each step with its index. */
    static void dragThrough (juce::Component& root, const std::vector<DragStep>& steps,
                             const std::function<void (size_t)>& afterStep = {});

    /** Press at from, one drag event at to, release there, as a real mouse moving less than the platform's
        drag threshold: the events report mouseWasDraggedSinceMouseDown() false. */
    static void nudge (juce::Component& root, juce::Point<float> from, juce::Point<float> to,
                       juce::ModifierKeys buttons = leftButton());

    /** Press at from and drag to to, never released: a drag cut short (the control then destroyed or hidden). */
    static void pressAndDrag (juce::Component& root, juce::Point<float> from, juce::Point<float> to,
                              juce::ModifierKeys buttons = leftButton());

    /** deltaY > 0 turns the wheel up (away from the user); one notch of a real wheel is wheelNotch.
        Each event has a later time than the one before, as a real wheel's events do. */
    static void wheel (juce::Component& root, juce::Point<float> position, float deltaY, juce::ModifierKeys mods = {});

    /** The vertical wheel delta of one notch under X (buttons 4 and 5). */
    static constexpr float wheelNotch = 50.0f / 256.0f;

    //==============================================================================
    /** Runs everything posted to the message thread so far (callAsync refreshes, text-editor
        Return and Escape callbacks, ...). */
    static void deliverPendingMessages();

    //==============================================================================
    // Keyboard input: delivered to the component itself.
    static bool pressKey (juce::Component& component, const juce::KeyPress& key);

    /** Replaces an inline field's text, presses a key (Return, Escape, ...) in it and delivers what that posted. */
    static void enterText (juce::TextEditor& editor, const juce::String& text, int keyCode);

    /** Types each character as a key press. */
    static void typeText (juce::Component& component, const juce::String& text);

private:
    static juce::Component& targetAt (juce::Component& root, juce::Point<float> position);
    static juce::MouseEvent makeEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                       juce::Point<float> downPosition, int numberOfClicks, bool wasDragged);

    JUCE_DECLARE_NON_COPYABLE (UiTestBench)
};
} // namespace vorrels::test

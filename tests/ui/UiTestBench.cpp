/*
 * Implements the interface test helpers: parameter access through the processor's state, painting
 * components into opaque images and measuring their pixels, and synthetic mouse and keyboard
 * input. Every mouse helper first finds the target with targetAt, converts root coordinates into
 * the target's own, builds events with makeEvent, and calls the target's handlers directly. After
 * each handler call it checks a SafePointer, so a handler that deletes its component ends the
 * gesture. deliverPendingMessages runs the message queue up to a marker, so asynchronous work
 * posted by a change or a key press has run before the test checks anything.
 */
#include "UiTestBench.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace vorrels::test
{
// An unknown id throws, so a mistyped id fails the test with its name.
juce::RangedAudioParameter& UiTestBench::parameter (const juce::String& id)
{
    auto* found = processor.apvts.getParameter (id);

    if (found == nullptr)
        throw std::invalid_argument ("no parameter " + id.toStdString());

    return *found;
}

float UiTestBench::value (const juce::String& id)
{
    auto& p = parameter (id);
    // getValue is normalised to 0..1; convertFrom0to1 maps it back to the parameter's own range.
    return p.convertFrom0to1 (p.getValue());
}

void UiTestBench::setValue (const juce::String& id, float newValue)
{
    auto& p = parameter (id);
    p.beginChangeGesture();
    // Clamping after conversion lets a value outside the range land at the nearer end.
    p.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, p.convertTo0to1 (newValue)));
    p.endChangeGesture();
}

//==============================================================================
juce::Image UiTestBench::paint (juce::Component& component, juce::Colour backdrop)
{
    // The true flag ignores the component's own alpha level, so a faded component paints at full
    // strength.
    return paint (component.getWidth(), component.getHeight(),
                  [&component] (juce::Graphics& g) { component.paintEntireComponent (g, true); },
                  backdrop);
}

juce::Image UiTestBench::paint (int width, int height, const std::function<void (juce::Graphics&)>& painter,
                                juce::Colour backdrop)
{
    // At least one pixel each way, so a zero-sized component still yields an image, cleared before
    // the backdrop fill.
    juce::Image image (juce::Image::ARGB, juce::jmax (width, 1), juce::jmax (height, 1), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    // The backdrop is made opaque so that inkBounds, which compares against the same opaque
    // colour, sees untouched pixels as backdrop.
    g.fillAll (backdrop.withAlpha (1.0f));
    painter (g);
    return image;
}

int UiTestBench::colourDistance (juce::Colour a, juce::Colour b)
{
    // Per-channel maximum: (10,20,30,255) against (12,15,30,255) gives 5.
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()),
                       std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
}

juce::Rectangle<int> UiTestBench::inkBounds (const juce::Image& image, juce::Colour backdrop,
                                             juce::Rectangle<int> area, int tolerance)
{
    // An empty area means the whole image; any other area is clipped to the image.
    area = area.isEmpty() ? image.getBounds() : area.getIntersection (image.getBounds());
    const auto opaqueBackdrop = backdrop.withAlpha (1.0f);
    // The bounds start inverted, so the first ink pixel sets all four and right < left afterwards
    // means no ink.
    int left = area.getRight(), top = area.getBottom(), right = area.getX() - 1, bottom = area.getY() - 1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (colourDistance (image.getPixelAt (x, y), opaqueBackdrop) > tolerance)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
        }
    }

    if (right < left)
        return {};

    // The extents are inclusive: ink in columns 3 to 5 gives width 3.
    return { left, top, right - left + 1, bottom - top + 1 };
}

int UiTestBench::differingPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // A size mismatch records a test failure and returns -1, which no count check can take for a
    // match.
    if (a.getBounds() != b.getBounds())
    {
        ADD_FAILURE() << "images differ in size";
        return -1;
    }

    int count = 0;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (colourDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > tolerance)
                ++count;

    return count;
}

int UiTestBench::missingGlyphs (const juce::Font& font, const juce::String& text)
{
    // Glyph outlines measured from each glyph's own left edge, so equal shapes compare equal.
    const auto shapeOf = [] (const juce::PositionedGlyph& glyph)
    {
        juce::Path shape;
        glyph.createPath (shape);
        shape.applyTransform (juce::AffineTransform::translation (-glyph.getLeft(), 0.0f));
        return shape;
    };

    juce::GlyphArrangement missing;
    // The glyph drawn for this code point serves as the font's missing-glyph shape, compared
    // against below.
    missing.addLineOfText (font, juce::String::charToString (0x10ffff), 0.0f, 0.0f); // no font maps it
    const auto box = shapeOf (missing.getGlyph (0));

    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    int count = 0;

    for (int i = 0; i < arrangement.getNumGlyphs(); ++i)
    {
        const auto& glyph = arrangement.getGlyph (i);

        if (! glyph.isWhitespace())
        {
            const auto shape = shapeOf (glyph);
            // A glyph counts when it has no outline at all or the same outline as the
            // missing-glyph shape.
            count += shape.isEmpty() || shape == box;
        }
    }

    return count;
}

void UiTestBench::savePng (const juce::Image& image, const juce::File& file)
{
    // The old file is deleted first because JUCE's FileOutputStream appends to an existing file.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

//==============================================================================
juce::Component& UiTestBench::targetAt (juce::Component& root, juce::Point<float> position)
{
    // The root itself may be invisible (it has no parent window); its children decide as JUCE's
    // dispatcher would: visibility, hit tests and setInterceptsMouseClicks, topmost first.
    for (int i = root.getNumChildComponents(); --i >= 0;)
    {
        // Children are tried from last to first because later children are drawn on top.
        auto* child = root.getChildComponent (i);

        // getComponentAt returns null when the child is invisible or refuses the point, and
        // otherwise the deepest component that takes it.
        if (auto* hit = child->getComponentAt (child->getLocalPoint (&root, position)))
            return *hit;
    }

    return root;
}

juce::MouseEvent UiTestBench::makeEvent (juce::Component& target, juce::Point<float> position, juce::ModifierKeys mods,
                                         juce::Point<float> downPosition, int numberOfClicks, bool wasDragged)
{
    const auto now = juce::Time::getCurrentTime();
    // Event time and press time are both now, and the target is both the event component and the
    // originator.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &target, &target, now, downPosition, now,
                             numberOfClicks, wasDragged);
}

void UiTestBench::mouseMove (juce::Component& root, juce::Point<float> position)
{
    auto& target = targetAt (root, position);
    const auto local = target.getLocalPoint (&root, position);
    // A move carries no buttons or modifiers.
    target.mouseMove (makeEvent (target, local, {}, local, 0, false));
}

void UiTestBench::click (juce::Component& root, juce::Point<float> position, juce::ModifierKeys buttons,
                         int numberOfClicks)
{
    auto& target = targetAt (root, position);
    const auto local = target.getLocalPoint (&root, position);
    // The SafePointer turns null if a handler deletes the target, and each later event is sent
    // only while it is still set.
    juce::Component::SafePointer<juce::Component> alive (&target);

    target.mouseDown (makeEvent (target, local, buttons, local, numberOfClicks, false));

    // A press may delete or hide the component (a menu item, a close button).
    if (alive != nullptr)
        target.mouseUp (makeEvent (target, local, buttons, local, numberOfClicks, false));

    if (alive != nullptr && numberOfClicks == 2)
        target.mouseDoubleClick (makeEvent (target, local, {}, local, 2, false));
}

void UiTestBench::doubleClick (juce::Component& root, juce::Point<float> position)
{
    // A real double click arrives as two press-and-release pairs, the second with a click count of
    // 2, which also triggers mouseDoubleClick.
    click (root, position, leftButton(), 1);
    click (root, position, leftButton(), 2);
}

void UiTestBench::drag (juce::Component& root, juce::Point<float> from, juce::Point<float> to, int steps,
                        juce::ModifierKeys buttons)
{
    // Fewer than one step becomes one. Four steps from (0,0) to (40,0) give points at x = 0, 10,
    // 20, 30 and 40, the first being the press.
    steps = juce::jmax (steps, 1);
    std::vector<DragStep> path { { from, buttons } };
    for (int i = 1; i <= steps; ++i)
        path.push_back ({ from + (to - from) * ((float) i / (float) steps), buttons });

    dragThrough (root, path);
}

void UiTestBench::dragThrough (juce::Component& root, const std::vector<DragStep>& steps,
                               const std::function<void (size_t)>& afterStep)
{
    if (steps.empty())
        return;

    // The target is chosen once at the first point; every later event goes to it, in its
    // coordinates, even after the mouse leaves its bounds.
    auto& target = targetAt (root, steps.front().position);
    const auto down = target.getLocalPoint (&root, steps.front().position);
    juce::Component::SafePointer<juce::Component> alive (&target);

    // The loop stops if the target is deleted, and afterStep then does not run for the remaining
    // steps.
    for (size_t i = 0; i < steps.size() && alive != nullptr; ++i)
    {
        const auto here = target.getLocalPoint (&root, steps[i].position);
        const auto mods = steps[i].mods;

        if (i == 0)
            target.mouseDown (makeEvent (target, here, mods, down, 1, false));
        else
            target.mouseDrag (makeEvent (target, here, mods, down, 1, true));

        if (afterStep)
            afterStep (i);
    }

    // The release reports a drag only when there was more than one step.
    if (alive != nullptr)
        target.mouseUp (makeEvent (target, target.getLocalPoint (&root, steps.back().position), steps.back().mods, down, 1,
                                   steps.size() > 1));
}

void UiTestBench::nudge (juce::Component& root, juce::Point<float> from, juce::Point<float> to,
                         juce::ModifierKeys buttons)
{
    auto& target = targetAt (root, from);
    const auto down = target.getLocalPoint (&root, from);
    const auto end = target.getLocalPoint (&root, to);
    juce::Component::SafePointer<juce::Component> alive (&target);

    target.mouseDown (makeEvent (target, down, buttons, down, 1, false));

    // The drag event reports no drag, so the press and release look like a click that moved
    // slightly.
    if (alive != nullptr)
        target.mouseDrag (makeEvent (target, end, buttons, down, 1, false));

    if (alive != nullptr)
        target.mouseUp (makeEvent (target, end, buttons, down, 1, false));
}

void UiTestBench::pressAndDrag (juce::Component& root, juce::Point<float> from, juce::Point<float> to,
                                juce::ModifierKeys buttons)
{
    auto& target = targetAt (root, from);
    const auto down = target.getLocalPoint (&root, from);
    // Neither a release nor an aliveness check follows, so the component is left mid-gesture.
    target.mouseDown (makeEvent (target, down, buttons, down, 1, false));
    target.mouseDrag (makeEvent (target, target.getLocalPoint (&root, to), buttons, down, 1, true));
}

void UiTestBench::wheel (juce::Component& root, juce::Point<float> position, float deltaY, juce::ModifierKeys mods)
{
    auto& target = targetAt (root, position);
    const auto local = target.getLocalPoint (&root, position);
    juce::MouseWheelDetails details {};
    details.deltaY = deltaY;

    // The slider drops a wheel event that carries the same time as the one before it.
    static juce::int64 lastMs = 0;
    // The static value carries over between calls: two calls within millisecond 1000 get times
    // 1000 and 1001.
    lastMs = juce::jmax (juce::Time::currentTimeMillis(), lastMs + 1);
    const juce::Time time (lastMs);
    target.mouseWheelMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, mods,
                                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                             juce::MouseInputSource::defaultTiltY, &target, &target, time, local, time, 0, false),
                           details);
}

//==============================================================================
void UiTestBench::deliverPendingMessages()
{
    // The queue is first in, first out: once this marker arrives, everything posted before it has run.
    auto delivered = std::make_shared<bool> (false);
    // The marker is posted behind everything already queued.
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });

    // The loop runs the queue in 1 ms slices until the marker has run.
    while (! *delivered)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

bool UiTestBench::pressKey (juce::Component& component, const juce::KeyPress& key)
{
    return component.keyPressed (key);
}

void UiTestBench::enterText (juce::TextEditor& editor, const juce::String& text, int keyCode)
{
    // The false flag sets the text without sending a change notification.
    editor.setText (text, false);
    pressKey (editor, juce::KeyPress (keyCode));
    // Return and Escape handling may post its callbacks; this runs them before the method returns.
    deliverPendingMessages();
}

void UiTestBench::typeText (juce::Component& component, const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        // The character serves as both the key code and the text character, with no modifiers
        // held.
        component.keyPressed (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
    }
}
} // namespace vorrels::test

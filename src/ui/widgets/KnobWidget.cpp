/*
 * Implements a rotary slider that draws its whole dial itself, adds a modulation-amount ring and a
 * context menu driven by owner callbacks, and wraps every edit in a change gesture. A press
 * becomes either a ring drag, which reads and writes the amount through getModAmount and
 * setModAmount between the begin and end callbacks, or a value drag, which feeds the base slider
 * events at a rate-scaled virtual position. The pressed, ringDrag and fineDrag flags are shared by
 * mouseDown, mouseDrag, mouseUp and endDrag. Painting and hit testing both derive their sizes from
 * getGeometry, so resizing moves them together.
 */
#include "ui/widgets/KnobWidget.h"

#include "core/Parameters.h"
#include "core/Utf8Text.h"
#include "ui/theme/Theme.h"
#include "ui/widgets/KnobWiring.h"
#include "ui/widgets/WheelStep.h"

#include <cmath>

namespace vorrels::ui::widgets
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Angles are radians clockwise from twelve o'clock, as pointOnCircle computes them. The dial spans
// dialEnd - dialStart = 1.5 pi, which is 270 degrees.
constexpr float dialStart = 1.25f * pi; // half past seven
constexpr float dialEnd = 2.75f * pi;   // half past four
// 2 pi points the same way as 0, but it lies inside the dialStart..dialEnd span, so arcs from it
// to any value angle need no wrap-around.
constexpr float dialTop = 2.0f * pi;    // bipolar centre

// Pixels either side of the ring's radius within which a press starts a ring drag instead of a
// value drag.
constexpr float ringHitTolerance = 5.0f;
// At the coarse rate, 100 pixels of upward movement shift the amount by 1.0, which is half the
// -1..1 range. The fine rate needs 400 pixels for the same shift.
constexpr float ringDragCoarse = 0.01f; // modulation amount per pixel of vertical movement
constexpr float ringDragFine = 0.0025f; // with shift or ctrl
// Scale applied to real mouse movement while ctrl is held: 20 real pixels move the virtual drag
// position by 2.
constexpr float fineDragRate = 0.1f;
constexpr float pulseStep = 1.0f / 30.0f; // one swing per 30 ticks of 33 ms, about a second
constexpr int pulseIntervalMs = 33;
// A value closer than this to the reference counts as at default, so tiny floating-point
// differences still dim the value text.
constexpr double atDefaultTolerance = 0.000001;

juce::String twoDecimals (double value)
{
    // Default formatter with two decimal places; setValueFormatter falls back to it when given an
    // empty function.
    return juce::String (value, 2);
}

/** Arc between two angles, whichever way round; nothing when they coincide. */
juce::Path arcPath (float centreX, float centreY, float diameter, float fromAngle, float toAngle)
{
    juce::Path path;
    // The angles are sorted before addCentredArc, so an arc from dialTop down to a smaller angle
    // (a negative bipolar value) draws the same as the reverse.
    if (fromAngle != toAngle)
        path.addCentredArc (centreX, centreY, diameter * 0.5f, diameter * 0.5f, 0.0f,
                            juce::jmin (fromAngle, toAngle), juce::jmax (fromAngle, toAngle), true);
    return path;
}

juce::Point<float> pointOnCircle (float centreX, float centreY, float radius, float angle)
{
    // Angle 0 is straight above the centre. Because screen y grows downward, angles grow
    // clockwise: pi/2 lands to the right of the centre.
    return { centreX + radius * std::sin (angle), centreY - radius * std::cos (angle) };
}
} // namespace

KnobWidget::Design KnobWidget::designFor (int type) noexcept
{
    // Sizes 0, 2 and 3 have their own designs; 1 and every other value take the default.
    switch (type)
    {
        case 0: return { 52, 85, 52, 40.0f, 30.0f, 50.0f };
        case 2: return { 64, 97, 64, 52.0f, 42.0f, 62.0f };
        case 3: return { 96, 138, 88, 76.0f, 62.0f, 88.0f };
        default: return { 56, 89, 56, 44.0f, 34.0f, 54.0f };
    }
}

// No text box is needed because paint draws the caption and value itself.
KnobWidget::KnobWidget (int type, bool isBipolar, bool isModulated)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox),
      sizeType (type),
      bipolar (isBipolar),
      modulated (isModulated),
      valueFormatter (twoDecimals)
{
    // The true argument makes a rotary drag stop at the ends instead of wrapping past them.
    setRotaryParameters (dialStart, dialEnd, true);
    // Ctrl is the fine drag here, never the slider's velocity mode.
    setVelocityModeParameters (1.0, 1, 0.0, false);
    // Focus lets arrow keys reach keyPressed and makes paint draw the focus ring.
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    const auto design = designFor (sizeType);
    setSize (design.width, design.height);
}

KnobWidget::~KnobWidget()
{
    // Stopping the timer first means no pulse tick can run during teardown. endDrag then closes
    // any drag still under way.
    pulseTimer.stopTimer();
    endDrag();
}

//==============================================================================
void KnobWidget::setCaption (const juce::String& text)
{
    caption = text;
    repaint();
}

void KnobWidget::setValueFormatter (std::function<juce::String (double)> formatter)
{
    // A null formatter restores twoDecimals, so formatValue can always call valueFormatter without
    // a check.
    valueFormatter = formatter != nullptr ? std::move (formatter) : std::function<juce::String (double)> (twoDecimals);
    repaint();
}

void KnobWidget::setTooltipAndHelpText (const juce::String& text)
{
    setTooltip (text);
    setHelpText (text);
}

void KnobWidget::hideValueText()
{
    // paint draws the caption and the disabled overlay only inside the showValue branch, so this
    // hides both of them as well.
    showValue = false;
    repaint();
}

void KnobWidget::setModDestination()
{
    // Nothing clears this flag, and drops are accepted only while it is set.
    modDestination = true;
    repaint();
}

void KnobWidget::setModulated (bool shouldBeModulated)
{
    // Only changes drawing and whether the ring can be dragged; no callback is made.
    modulated = shouldBeModulated;
    repaint();
}

void KnobWidget::setLearning (bool shouldBeLearning)
{
    learning = shouldBeLearning;

    // Turning learn off resets the phase, so the next learn starts its pulse from the same point.
    if (learning)
    {
        pulseTimer.startTimer (pulseIntervalMs);
    }
    else
    {
        pulseTimer.stopTimer();
        pulsePhase = 0.0f;
    }

    repaint();
}

void KnobWidget::setModulationSources (juce::StringArray names, std::function<void (int)> assign)
{
    // assign receives a 1-based index: the first name is source 1 (see handleContextMenuResult).
    modSourceNames = std::move (names);
    onAssignSource = std::move (assign);
}

void KnobWidget::setModulationTextCallbacks (std::function<juce::String()> summary, std::function<void()> remove)
{
    getModulationSummary = std::move (summary);
    onRemoveModulation = std::move (remove);
}

void KnobWidget::setModulationAmountCallbacks (std::function<float()> get, std::function<void()> begin,
                                               std::function<void (float)> set, std::function<void()> end)
{
    // A ring drag needs both get and set (see canDragRing). begin and end are optional and bracket
    // each ring drag.
    getModAmount = std::move (get);
    onModAmountBegin = std::move (begin);
    setModAmount = std::move (set);
    onModAmountEnd = std::move (end);
}

void KnobWidget::setDropCallback (std::function<bool (int)> drop) { onDropSource = std::move (drop); }
void KnobWidget::setLearnCallback (std::function<void()> learn) { onMidiLearn = std::move (learn); }
void KnobWidget::setRevealCallback (std::function<void()> reveal) { onRevealInMatrix = std::move (reveal); }

void KnobWidget::advancePulse()
{
    // The phase stays within 0..1, wrapping after about 30 steps. paint maps it through a sine, so
    // the alpha factor swings between 0.5 and 1.0.
    pulsePhase += pulseStep;
    if (pulsePhase > 1.0f)
        pulsePhase -= 1.0f;

    repaint();
}

juce::String KnobWidget::formatValue (double value) const
{
    return valueFormatter (value);
}

//==============================================================================
KnobWidget::Geometry KnobWidget::getGeometry() const noexcept
{
    const auto design = designFor (sizeType);
    const int w = getWidth(), h = getHeight();
    // The dial is a square no larger than the bounds or the design box, and every diameter scales
    // with it. A type-1 knob 28 pixels high gives side 28 and scale 0.5.
    const int side = juce::jmin (w, h, design.box);
    const float scale = (float) side / (float) design.box;

    // At the type-1 design size (56 by 89): side 56, gap 4 and text height 29. That yields a
    // caption row at y 60, 12 high, and a value row at y 72, 13 high. A knob sized to its dial
    // alone gets empty rows.
    const int gap = juce::jmin (h - side, 4);
    const int textHeight = h - side - gap;
    const int captionHeight = juce::jmin (textHeight, 12);
    const int valueHeight = juce::jmin (textHeight - captionHeight, 13);

    Geometry g;
    g.side = (float) side;
    g.scale = scale;
    // The dial square is centred horizontally and sits at the top. left is where it starts, so the
    // halo and focus ring line up with it.
    g.left = (float) (w - side) * 0.5f;
    g.top = 0.0f;
    g.centreX = (float) w * 0.5f;
    g.centreY = (float) side * 0.5f;
    g.arcDiameter = scale * design.arc;
    g.bodyDiameter = scale * design.body;
    g.ringDiameter = scale * design.ring;
    g.captionRow = { 0, side + gap, w, captionHeight };
    g.valueRow = { 0, side + gap + captionHeight, w, valueHeight };
    return g;
}

float KnobWidget::valueAngle (double value)
{
    // valueToProportionOfLength applies the slider's range and skew. Proportion 0 gives dialStart,
    // 1 gives dialEnd, and 0.5 gives 2 pi, which is dialTop.
    return dialStart + (float) valueToProportionOfLength (value) * (dialEnd - dialStart);
}

//==============================================================================
void KnobWidget::paint (juce::Graphics& g)
{
    namespace theme = vorrels::ui::theme;
    // The layers are drawn back to front from one geometry, so the halo, ring and arcs stay
    // concentric at any size.
    const auto geo = getGeometry();
    const float cx = geo.centreX, cy = geo.centreY;

    // 1. Hover halo.
    if (hovered || pressed || dragOver)
    {
        // The halo is inset 2 pixels inside the dial square and clamped at zero for a tiny knob.
        const float d = juce::jmax (geo.side - 4.0f, 0.0f);
        const juce::Rectangle<float> halo (geo.left + 2.0f, geo.top + 2.0f, d, d);
        g.setColour (dragOver ? theme::accentTint : theme::hoverOverlay);
        g.fillEllipse (halo);
        g.setColour (dragOver ? theme::modulation : theme::border.withAlpha ((juce::uint8) 166));
        g.drawEllipse (halo, dragOver ? 1.5f : 1.0f);
    }

    // 2. Modulation ring.
    const float ringRadius = geo.ringDiameter * 0.5f;
    // While a source is dragged over the knob, the ring shows at full strength even before the
    // knob is modulated.
    if (modulated || dragOver)
    {
        g.setColour (dragOver ? theme::modulation : theme::modulation.withAlpha ((juce::uint8) 115));
        g.drawEllipse (cx - ringRadius, cy - ringRadius, geo.ringDiameter, geo.ringDiameter, dragOver ? 1.5f : 1.0f);
    }

    // 3. Amount arc and the marker at the start of the range.
    if (modulated)
    {
        if (getModAmount != nullptr)
        {
            const float amount = juce::jlimit (-1.0f, 1.0f, getModAmount());
            // The amount range -1..1 maps onto the whole dial: -1 to dialStart, 0 to dialTop, +1
            // to dialEnd. An amount of 0.5 draws from the top to 2.375 pi.
            const float angle = dialStart + (amount + 1.0f) * 0.5f * (dialEnd - dialStart);
            g.setColour (ringDrag ? theme::modulation : theme::modulation.withAlpha ((juce::uint8) 184));
            g.strokePath (arcPath (cx, cy, geo.ringDiameter, dialTop, angle),
                          juce::PathStrokeType (ringDrag ? 2.25f : 1.75f, juce::PathStrokeType::mitered,
                                                juce::PathStrokeType::butt));
        }

        // A small dot on the ring at dialStart.
        const auto marker = pointOnCircle (cx, cy, ringRadius, dialStart);
        g.setColour (theme::modulation);
        g.fillEllipse (marker.x - 2.0f, marker.y - 2.0f, 4.0f, 4.0f);
    }

    // 4. Track arc.
    const juce::PathStrokeType arcStroke (1.5f);
    g.setColour (theme::border);
    g.strokePath (arcPath (cx, cy, geo.arcDiameter, dialStart, dialEnd), arcStroke);

    // 5. Value arc.
    const double value = getValue();
    const float angle = valueAngle (value);
    auto arcColour = ! isEnabled() ? theme::accent.withAlpha ((juce::uint8) 128)
                   : pressed       ? theme::hot
                   : hovered       ? theme::accent.brighter (0.1f)
                                   : theme::accent;
    if (learning)
    {
        const float swing = 0.75f + 0.25f * std::sin (2.0f * pi * pulsePhase);
        // The swing scales the colour's own alpha. A disabled knob's half-alpha arc therefore
        // pulses between a quarter and a half of full opacity.
        arcColour = arcColour.withAlpha ((juce::uint8) juce::roundToInt ((float) arcColour.getAlpha() * swing));
    }
    g.setColour (arcColour);
    // Bipolar knobs fill from the top of the dial to the value; unipolar ones fill from the start
    // of the dial.
    g.strokePath (arcPath (cx, cy, geo.arcDiameter, bipolar ? dialTop : dialStart, angle), arcStroke);

    // 6. Body.
    const float bodyRadius = geo.bodyDiameter * 0.5f;
    const juce::Rectangle<float> body (cx - bodyRadius, cy - bodyRadius, geo.bodyDiameter, geo.bodyDiameter);
    g.setColour (hovered || pressed ? theme::raised.brighter (0.08f) : theme::raised);
    g.fillEllipse (body);
    g.setColour (theme::border);
    g.drawEllipse (body, 0.5f);

    // 7. Centre tick.
    if (bipolar)
    {
        g.setColour (theme::textMuted);
        // Marks the top of the track arc, where a bipolar value arc starts.
        g.fillRoundedRectangle (cx - 1.0f, cy - geo.arcDiameter * 0.5f, 2.0f, 5.0f, 1.0f);
    }

    // 8. Pointer.
    {
        const float pointerWidth = bipolar ? 3.0f : 5.0f, pointerHeight = bipolar ? 6.0f : 5.0f;
        // The pointer's centre sits half its height inside the body's edge, at the value angle.
        const auto centre = pointOnCircle (cx, cy, bodyRadius - pointerHeight * 0.5f, angle);
        g.setColour (theme::textBright);
        g.fillRoundedRectangle (juce::Rectangle<float> (pointerWidth, pointerHeight).withCentre (centre), 1.0f);
    }

    // 9. Focus ring, pulled inside the knob where its bounds leave no room around the dial (the
    // oscillator cards size their knobs to the dial alone).
    if (hasKeyboardFocus (false))
    {
        const juce::Rectangle<float> ring (geo.left - 2.0f, geo.top - 2.0f, geo.side + 4.0f, geo.side + 4.0f);
        g.setColour (theme::focus);
        // Clipping to the bounds reduced by 1 keeps the 2-pixel stroke visible when the knob is no
        // larger than its dial.
        g.drawRoundedRectangle (ring.getIntersection (getLocalBounds().toFloat().reduced (1.0f)), 4.0f, 2.0f);
    }

    // 10. Texts.
    if (showValue)
    {
        if (caption.isNotEmpty())
        {
            g.setFont (theme::makeRoleFont (theme::Caption));
            g.setColour (theme::text);
            g.drawText (theme::roleText (theme::Caption, caption.toUpperCase()), geo.captionRow,
                        juce::Justification::centred, true);
        }

        // Bipolar knobs compare against 0 and others against the double-click value; the value
        // text dims when the knob rests at that reference.
        const double reference = bipolar ? 0.0 : getDoubleClickReturnValue();
        const bool atDefault = std::abs (value - reference) < atDefaultTolerance;
        // Only a bipolar knob at its reference swaps the number for the fixed glyph. A unipolar
        // knob at default still shows its formatted value, muted.
        const auto valueText = atDefault && bipolar ? juce::String::fromUTF8 ("\xe2\x80\x94") : formatValue (value);
        g.setFont (theme::makeRoleFont (theme::Value));
        g.setColour (atDefault ? theme::textMuted : theme::textBright);
        g.drawText (valueText, geo.valueRow, juce::Justification::centred, true);

        if (! isEnabled())
        {
            g.setColour (theme::disabledOverlay);
            g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
        }
    }
}

void KnobWidget::resized()
{
    // Nothing of its own to lay out, because getGeometry is recomputed from the bounds on each
    // paint and press.
    juce::Slider::resized();
}

//==============================================================================
void KnobWidget::mouseEnter (const juce::MouseEvent& e)
{
    // hovered drives the halo, the brighter value arc and the lighter body.
    hovered = true;
    repaint();
    juce::Slider::mouseEnter (e);
}

void KnobWidget::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    repaint();
    juce::Slider::mouseExit (e);
}

bool KnobWidget::canDragRing() const
{
    // get seeds the drag's start amount and set receives every new amount, so both must exist.
    return modulated && getModAmount != nullptr && setModAmount != nullptr;
}

juce::MouseEvent KnobWidget::sliderEventFor (const juce::MouseEvent& e) const
{
    // Only the position is replaced, so modifiers and timing pass through. The base slider sees
    // the virtual position that mouseDrag builds.
    return e.withNewPosition (virtualDragPosition);
}

void KnobWidget::mouseDown (const juce::MouseEvent& e)
{
    // A disabled knob takes no press at all, neither menu nor drag, so pressed stays false and
    // mouseUp does nothing.
    if (! isEnabled())
        return;

    // The menu opens without setting pressed, so the matching mouseUp is ignored.
    if (e.mods.isRightButtonDown())
    {
        showContextMenu();
        return;
    }

    const auto geo = getGeometry();
    const float distance = e.position.getDistanceFrom ({ geo.centreX, geo.centreY });

    // For a type-1 knob at full size the ring radius is 27, so presses 22 to 32 pixels from the
    // centre take the ring. The base slider never sees such a press.
    if (canDragRing() && std::abs (distance - geo.ringDiameter * 0.5f) <= ringHitTolerance)
    {
        pressed = true;
        ringDrag = true;
        ringDragStartAmount = juce::jlimit (-1.0f, 1.0f, getModAmount());
        ringDragStartY = juce::roundToInt (e.position.y);
        lastRingDragY = ringDragStartY;
        // The rate at press time; mouseDrag compares each event's modifiers against it to notice a
        // change.
        ringDragFactor = e.mods.isShiftDown() || e.mods.isCtrlDown() ? ringDragFine : ringDragCoarse;

        if (onModAmountBegin != nullptr)
            onModAmountBegin();

        repaint();
        return;
    }

    fineDrag = e.mods.isCtrlDown();
    pressed = true;
    // The virtual position starts at the real one, so the slider's drag begins at the press point.
    lastDragPosition = virtualDragPosition = e.position;
    repaint();
    juce::Slider::mouseDown (sliderEventFor (e));
}

void KnobWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (ringDrag)
    {
        const int y = juce::roundToInt (e.position.y);
        const float factor = e.mods.isShiftDown() || e.mods.isCtrlDown() ? ringDragFine : ringDragCoarse;

        // Example: press at y 100 with amount 0 at the coarse rate and move to y 60, giving 0.4.
        // If shift goes down there, the anchor becomes 0.4 at y 60, and 40 more pixels up add only
        // 0.1.
        if (factor != ringDragFactor)
        {
            // Carry on from where the previous rate left the amount.
            ringDragStartAmount = juce::jlimit (-1.0f, 1.0f, ringDragStartAmount
                                                                 + (float) (ringDragStartY - lastRingDragY) * ringDragFactor);
            ringDragStartY = lastRingDragY;
            ringDragFactor = factor;
        }

        lastRingDragY = y;
        // Moving up (smaller y) raises the amount. Only the result is clamped, not the anchor, so
        // movement past a limit must be retraced before the amount moves back.
        const float amount = juce::jlimit (-1.0f, 1.0f, ringDragStartAmount + (float) (ringDragStartY - y) * factor);
        setModAmount (amount);
        repaint();
        return;
    }

    // Drags that follow a right-click or a disabled press have no pressed state and are dropped.
    if (! pressed)
        return;

    fineDrag = e.mods.isCtrlDown();
    // Only the movement since the last event is scaled, so toggling ctrl changes the rate from the
    // current point. 50 real pixels with ctrl move the virtual mouse 5.
    virtualDragPosition += (e.position - lastDragPosition) * (fineDrag ? fineDragRate : 1.0f);
    lastDragPosition = e.position;
    juce::Slider::mouseDrag (sliderEventFor (e));
}

void KnobWidget::mouseUp (const juce::MouseEvent& e)
{
    if (! pressed)
        return;

    pressed = false;

    // A ring drag ends with onModAmountEnd alone; the base slider never saw its press, so it gets
    // no release either.
    if (ringDrag)
    {
        ringDrag = false;

        if (onModAmountEnd != nullptr)
            onModAmountEnd();

        repaint();
        return;
    }

    fineDrag = false;
    repaint();
    juce::Slider::mouseUp (sliderEventFor (e));
}

void KnobWidget::endDrag()
{
    // Does nothing unless a drag is under way, so the destructor and owners can call it
    // unconditionally.
    if (! pressed)
        return;

    // pressed is cleared before the release is synthesised, so a later real mouseUp or a second
    // call does nothing.
    pressed = false;
    fineDrag = false;

    if (ringDrag)
    {
        ringDrag = false;

        if (onModAmountEnd != nullptr)
            onModAmountEnd();
    }
    else
    {
        // The slider's release ends its drag notification, which its attachment turns into the gesture's end.
        const auto now = juce::Time::getCurrentTime();
        // Built with this knob as both event and original component, at the virtual position the
        // drag last fed to the base slider.
        const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), virtualDragPosition, {},
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                        juce::MouseInputSource::defaultTiltY, this, this, now, virtualDragPosition, now, 1, true);
        juce::Slider::mouseUp (release);
    }

    repaint();
}

void KnobWidget::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Fine wheel steps scale both deltas by fineWheelRate; other steps reach the base slider
    // unchanged.
    if (! isFineWheel (e.mods))
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    auto fine = wheel;
    fine.deltaX *= (float) fineWheelRate;
    fine.deltaY *= (float) fineWheelRate;
    juce::Slider::mouseWheelMove (e, fine);
}

void KnobWidget::mouseDoubleClick (const juce::MouseEvent&)
{
    // Uses the same target as the reset menu item, as one gesture.
    if (isEnabled())
        setValueAsGesture (getDoubleClickReturnValue());
}

bool KnobWidget::keyPressed (const juce::KeyPress& key)
{
    // Keys with any modifier are left to other handlers by returning false.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const bool up = key == juce::KeyPress::rightKey || key == juce::KeyPress::upKey;
    const bool down = key == juce::KeyPress::leftKey || key == juce::KeyPress::downKey;
    if (! up && ! down)
        return false;

    // During a drag, or while disabled, arrow keys are still consumed (true is returned) but make
    // no step.
    if (isEnabled() && ! pressed)
    {
        // The slider's own step: its interval, or a hundredth of the range when continuous.
        const double step = getInterval() != 0.0 ? getInterval() : (getMaximum() - getMinimum()) * 0.01;
        setValueAsGesture (getValue() + (up ? step : -step));
    }

    return true;
}

void KnobWidget::setValueAsGesture (double newValue)
{
    newValue = juce::jlimit (getMinimum(), getMaximum(), newValue);
    // Because the value is clamped first, a step past either end or a repeat of the current value
    // opens no gesture at all.
    if (newValue == getValue())
        return;

    // The slider's drag notification is what its attachment turns into a change gesture.
    const juce::Slider::ScopedDragNotification gesture (*this);
    setValue (newValue, juce::sendNotificationSync);
}

void KnobWidget::focusGained (FocusChangeType)
{
    // Repaints to add or remove the focus ring.
    repaint();
}

void KnobWidget::focusLost (FocusChangeType)
{
    repaint();
}

//==============================================================================
juce::PopupMenu KnobWidget::createContextMenu() const
{
    juce::PopupMenu menu;

    // Source items need both names and an assign callback. A non-empty summary heads the menu and
    // is the only case that offers the remove item.
    if (! modSourceNames.isEmpty() && onAssignSource != nullptr)
    {
        juce::PopupMenu sources;
        for (int i = 0; i < modSourceNames.size(); ++i)
            sources.addItem (firstSourceItem + i, modSourceNames[i], true, false);

        const auto subMenuTitle = juce::String::fromUTF8 ("Modulate from \xe2\x96\xb8");
        const auto summary = getModulationSummary != nullptr ? getModulationSummary() : juce::String();

        if (summary.isNotEmpty())
        {
            menu.addSectionHeader (summary);
            menu.addSubMenu (subMenuTitle, sources);

            if (onRemoveModulation != nullptr)
                menu.addItem (removeModulationItem, "Remove modulation");

            menu.addSeparator();
        }
        else
        {
            menu.addSubMenu (subMenuTitle, sources);
        }
    }

    if (onMidiLearn != nullptr)
        menu.addItem (learnItem, learning ? "Cancel MIDI learn" : "MIDI learn");

    // Reset, copy and paste appear whatever callbacks are set.
    menu.addItem (resetItem, "Reset to default");
    menu.addItem (copyItem, "Copy value");
    menu.addItem (pasteItem, "Paste value");

    if (onRevealInMatrix != nullptr)
    {
        menu.addSeparator();
        menu.addItem (revealItem, "Reveal in matrix");
    }

    return menu;
}

void KnobWidget::showContextMenu()
{
    // A menu window has no parent to inherit from: it takes the knob's look (the editor's), so its
    // items use the theme's font and its own "▸" stands alone.
    auto menu = createContextMenu();
    // A popup has no parent component to take a look-and-feel from, so it is given the knob's own.
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu is asynchronous, so the knob may be deleted before a choice is made. The
    // SafePointer is then null and the result is dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        [safeThis = juce::Component::SafePointer<KnobWidget> (this)] (int result)
                        {
                            if (safeThis != nullptr)
                                safeThis->handleContextMenuResult (result);
                        });
}

void KnobWidget::handleContextMenuResult (int result)
{
    // With three names, result 101 maps to source 1 and 103 to source 3. Result 104 falls through
    // to the switch and its default.
    if (result >= firstSourceItem && result < firstSourceItem + modSourceNames.size())
    {
        // Marked first, so an owner that knows better (the assignment was refused) can unmark it.
        modulated = true;
        repaint();

        if (onAssignSource != nullptr)
            onAssignSource (result - firstSourceItem + 1);

        return;
    }

    switch (result)
    {
        case learnItem:
            if (onMidiLearn != nullptr)
                onMidiLearn();
            break;

        case resetItem:
            setValueAsGesture (getDoubleClickReturnValue());
            break;

        case copyItem:
            // Copies the raw value, not the formatted text, so paste can read it back with
            // getDoubleValue.
            juce::SystemClipboard::copyTextToClipboard (juce::String (getValue()));
            break;

        case pasteItem:
        {
            const auto text = core::validUtf8 (juce::SystemClipboard::getTextFromClipboard());
            // Empty clipboard text sets nothing. Any other text is parsed and then clamped to the
            // range by setValueAsGesture.
            if (text.isNotEmpty())
                setValueAsGesture (text.getDoubleValue());
            break;
        }

        case revealItem:
            if (onRevealInMatrix != nullptr)
                onRevealInMatrix();
            break;

        case removeModulationItem:
            if (onRemoveModulation != nullptr)
                onRemoveModulation();
            // Cleared whether or not a remove callback exists, just as assigning a source marks
            // the knob at once.
            modulated = false;
            repaint();
            break;

        default:
            break;
    }
}

//==============================================================================
int KnobWidget::sourceIndexOfDescription (const juce::var& description)
{
    // Integers pass through unchanged and are range-checked by callers with isSourceIndex; strings
    // go to modSourceIndexOf. Any other var type yields 0, which isSourceIndex rejects.
    if (description.isInt() || description.isInt64())
        return (int) description;

    if (description.isString())
        return matrix::modSourceIndexOf (description.toString());

    return 0;
}

namespace
{
bool isSourceIndex (int index)
{
    // 0 is excluded, so an unrecognised description never counts as a source; valid indices run
    // from 1 to ModSource::count - 1.
    return index >= 1 && index < (int) ModSource::count;
}
} // namespace

bool KnobWidget::isInterestedInDragSource (const SourceDetails& details)
{
    // Unless this returns true, the drag enter, exit and drop callbacks are not called for that
    // drag.
    return modDestination && isEnabled() && isSourceIndex (sourceIndexOfDescription (details.description));
}

void KnobWidget::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void KnobWidget::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void KnobWidget::itemDropped (const SourceDetails& details)
{
    // The highlight clears even when the drop is refused. modulated is set only when onDropSource
    // returns true.
    dragOver = false;
    const int index = sourceIndexOfDescription (details.description);

    if (onDropSource != nullptr && isSourceIndex (index) && onDropSource (index))
        modulated = true;

    repaint();
}
} // namespace vorrels::ui::widgets

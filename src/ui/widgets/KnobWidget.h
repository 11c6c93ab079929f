#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorrels::ui::widgets
{
/**
    The 270-degree rotary control: track arc, value arc, body, pointer, and optionally a caption and a
    value text below the dial. The owner binds it to a parameter with a slider attachment.

    Modulation and MIDI learn reach it only through the std::function callbacks its owner installs (a
    modulation ring with a draggable amount arc, a drop target for modulation sources, a context menu,
    a pulsing value arc while learn is armed); a feature whose callback is not set is hidden.

    Every edit is one change gesture: a drag from press to release, a wheel step, a key step, a reset
    or a paste. Ctrl during a value drag moves at a tenth of the rate without the value jumping when
    ctrl goes down or up; shift or ctrl makes a wheel step a tenth as large. A disabled knob ignores
    presses, double-clicks, keys and drops. A drag still under way when the knob goes closes its gesture.

    Message thread only. Paints itself completely; the look-and-feel plays no part.
*/
class KnobWidget : public juce::Slider,
                   public juce::DragAndDropTarget
{
public:
    /** sizeType 0 to 3 picks the preferred size and design diameters (any other value acts as 1). */
    KnobWidget (int sizeType, bool bipolar, bool modulated);
    ~KnobWidget() override;

    void setCaption (const juce::String& text);
    /** An empty function restores the default: the value with two decimals. */
    void setValueFormatter (std::function<juce::String (double)> formatter);
    void setTooltipAndHelpText (const juce::String& text);
    void hideValueText();
    void setModDestination();
    void setModulated (bool shouldBeModulated);
    /** While true the value arc pulses, driven by a 33 ms timer that runs only then. */
    void setLearning (bool shouldBeLearning);

    void setModulationSources (juce::StringArray names, std::function<void (int)> assign);
    void setModulationTextCallbacks (std::function<juce::String()> summary, std::function<void()> remove);
    void setModulationAmountCallbacks (std::function<float()> get, std::function<void()> begin,
                                       std::function<void (float)> set, std::function<void()> end);
    void setDropCallback (std::function<bool (int)> drop);
    void setLearnCallback (std::function<void()> learn);
    void setRevealCallback (std::function<void()> reveal);

    int getSizeType() const noexcept { return sizeType; }
    bool isBipolar() const noexcept { return bipolar; }
    bool isModulated() const noexcept { return modulated; }
    bool isHovered() const noexcept { return hovered; }
    bool isPressed() const noexcept { return pressed; }
    bool isRingDragging() const noexcept { return ringDrag; }
    bool isFineDragging() const noexcept { return fineDrag; }
    bool isLearning() const noexcept { return learning; }
    bool showsValue() const noexcept { return showValue; }
    bool isModDestination() const noexcept { return modDestination; }
    bool isDragOver() const noexcept { return dragOver; }
    float getPulsePhase() const noexcept { return pulsePhase; }
    bool isPulseRunning() const noexcept { return pulseTimer.isTimerRunning(); }
    const juce::String& getCaption() const noexcept { return caption; }

    /** The text the value row shows for a value. */
    juce::String formatValue (double value) const;

    /** The context menu as it would be shown now (the right button shows it). */
    juce::PopupMenu createContextMenu() const;

    /** Acts on a result of that menu; 0 (dismissed) does nothing. */
    void handleContextMenuResult (int result);

    /** One step of the learn pulse: a thirtieth of a swing. */
    void advancePulse();

    /** Ends a value or ring drag under way as a release would, closing its change gesture. */
    void endDrag();

    //==============================================================================
    // Menu result ids.
    static constexpr int learnItem = 2, resetItem = 3, copyItem = 4, pasteItem = 5, revealItem = 6,
                         removeModulationItem = 7, firstSourceItem = 101;

    /** Source index (1 to 7) of a drag description: an integer, or a source id text; 0 for anything else. */
    static int sourceIndexOfDescription (const juce::var& description);

    //==============================================================================
    // Design sizes in pixels of one size type.
    struct Design
    {
        int width, height, box;
        float arc, body, ring;
    };
    static Design designFor (int sizeType) noexcept;

    /** Where the parts of the knob lie at its current size. */
    struct Geometry
    {
        float side, scale, left, top, centreX, centreY;
        float arcDiameter, bodyDiameter, ringDiameter;
        juce::Rectangle<int> captionRow, valueRow;
    };
    Geometry getGeometry() const noexcept;

    /** Angle (radians, clockwise from twelve o'clock) at which a value sits on the dial. */
    float valueAngle (double value);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    //==============================================================================
    // Callbacks installed by the owner (usually through the setters above).
    std::function<bool (int)> onDropSource;
    std::function<void (int)> onAssignSource;
    std::function<juce::String()> getModulationSummary;
    std::function<void()> onRemoveModulation;
    std::function<float()> getModAmount;
    std::function<void()> onModAmountBegin;
    std::function<void (float)> setModAmount;
    std::function<void()> onModAmountEnd;
    std::function<void()> onMidiLearn;
    std::function<void()> onRevealInMatrix;

private:
    class PulseTimer : public juce::Timer
    {
    public:
        explicit PulseTimer (KnobWidget& k) : knob (k) {}
        void timerCallback() override { knob.advancePulse(); }

    private:
        KnobWidget& knob;
    };

    void showContextMenu();
    bool canDragRing() const;
    /** Sets the value inside one change gesture, as a key step, reset or paste. */
    void setValueAsGesture (double newValue);
    /** The event as the slider sees it during a value drag: at the virtual (rate-scaled) position. */
    juce::MouseEvent sliderEventFor (const juce::MouseEvent& e) const;

    int sizeType;
    bool bipolar;
    bool modulated;
    bool hovered = false;
    bool pressed = false;
    bool ringDrag = false;
    bool fineDrag = false;
    bool learning = false;
    bool showValue = true;
    bool modDestination = false;
    bool dragOver = false;
    float pulsePhase = 0.0f;
    float ringDragStartAmount = 0.0f;
    int ringDragStartY = 0;
    juce::String caption;
    std::function<juce::String (double)> valueFormatter;
    juce::StringArray modSourceNames;
    PulseTimer pulseTimer { *this };

    // Value drags move a virtual mouse that follows the real one at full or a tenth of its speed, so
    // a ctrl press or release mid-drag changes the rate from there on without a jump.
    juce::Point<float> lastDragPosition, virtualDragPosition;
    // The ring drag's rate: re-anchoring start amount and y when the rate changes avoids a jump.
    float ringDragFactor = 0.0f;
    int lastRingDragY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobWidget)
};
} // namespace vorrels::ui::widgets

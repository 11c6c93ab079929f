#pragma once

#include "ui/widgets/InlineEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace vorrels::ui::widgets
{
/** The modulation destination index of a chip's parameter id ("filterCutoff" 1, "drive" 2, ...); 0 for
    an id that no slot can aim at. */
int modDestinationIndexOf (const juce::String& parameterId);

/** Every parameter id the chips look up by name: the destinations above, the LFO's rate and sync, the slots. */
juce::StringArray valueChipParameterIds();

/**
    A compact chip showing an upper-case caption and the value of one parameter, edited by a vertical
    drag (200 px for the whole range, 2000 px with shift or ctrl), the wheel (a knob's step per notch,
    a tenth with shift or ctrl; one item on lists and switches), the arrow keys, a click or
    Space for on/off parameters, and a value typed in place (double-click or Return) in the units shown.
    A modulation source dropped on it is routed to its parameter; while a slot routes a source to that
    parameter the chip carries a bar in the source's colour. Built without a parameter it shows the text its owner sets.

    Message thread only; its parameter listener may be called on any thread and only posts.
*/
class ValueChip : public juce::Component,
                  public juce::DragAndDropTarget
{
public:
    /** An unbound chip, 87 x 22. */
    ValueChip();

    ValueChip (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& caption);

    ~ValueChip() override;

    /** The text an unbound chip shows; repaints only when it changes. */
    void setText (const juce::String& text);

    /** Width that shows the caption and the current value without shrinking. */
    int preferredWidth() const;

    /** The value as the chip shows it (the fixed text when unbound). */
    juce::String valueText() const;

    //==============================================================================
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
    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The open inline editor, or null (for tests and accessibility). */
    juce::TextEditor* getInlineEditor() const noexcept { return inlineEntry.getEditor(); }

private:
    class ParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit ParamListener (ValueChip& owner) : chip (&owner) {}
        void parameterChanged (const juce::String& id, float value) override;

        // One refresh in flight at a time, however fast the parameter moves.
        std::atomic<bool> posted { false };

    private:
        ValueChip* chip;
    };

    void bindParameter (juce::AudioProcessorValueTreeState& newState, const juce::String& id, const juce::String& newCaption);
    void refreshFromParameter();
    bool updateMark(); // true when the mark changed

    void beginInlineEdit();
    void commitInlineEdit (const juce::String& typed);
    void cancelInlineEdit();
    void toggleBoolean();
    void stepChoice (int delta);
    void nudgeNormalised (double delta);
    void writeNormalised (float normalised);

    double realValue() const;
    bool isBoolean() const;
    juce::Rectangle<int> editorBounds() const;

    juce::String caption;
    juce::String fixedText;
    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::String parameterId;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<ParamListener> listener;
    juce::StringArray listenedIds;
    InlineEntry inlineEntry;
    bool dragging = false;
    bool hovered = false;
    bool dragOver = false;
    juce::Point<int> dragStart;
    double dragStartValue = 0.0;
    bool dragFine = false;
    juce::String markSourceId; // source of the first slot aimed at the chip's parameter; empty when none
    juce::Colour markColour { 0x00000000 };
    juce::String shownText; // value text at the last refresh: a parameter change repaints only when it differs

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueChip)
};
} // namespace vorrels::ui::widgets

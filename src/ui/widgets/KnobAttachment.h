#pragma once

#include "ui/widgets/KnobWidget.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorrels::ui::widgets
{
/**
    Binds a knob to a parameter as the framework's slider attachment does. Owners let go of the
    attachment before the knob, so a drag still under way is ended here first, while the attachment
    can still close the parameter's change gesture.
*/
class KnobAttachment
{
public:
    KnobAttachment (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, KnobWidget& knobToBind)
        : knob (knobToBind), attachment (state, parameterId, knobToBind)
    {
    }

    ~KnobAttachment() { knob.endDrag(); }

private:
    KnobWidget& knob;
    juce::AudioProcessorValueTreeState::SliderAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (KnobAttachment)
};

/** A knob attachment for id, or none when the state has no such parameter. */
inline std::unique_ptr<KnobAttachment> attachKnobIfPresent (juce::AudioProcessorValueTreeState& state,
                                                            const juce::String& id, KnobWidget& knob)
{
    if (state.getParameter (id) == nullptr)
        return {};
    return std::make_unique<KnobAttachment> (state, id, knob);
}
} // namespace vorrels::ui::widgets

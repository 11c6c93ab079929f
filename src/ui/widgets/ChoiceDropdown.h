#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorrels::ui::widgets
{
/**
    A combo box bound to a choice parameter, listing its choices in upper case (item id = choice
    index + 1). The look-and-feel draws it; the attachment writes the parameter inside a gesture.
    An unknown id leaves it empty and unbound. Message thread only.
*/
class ChoiceDropdown : public juce::Component
{
public:
    ChoiceDropdown (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId, const juce::String& name);
    ~ChoiceDropdown() override;

    /** Wide enough for the longest item, and never below 88 px. */
    int preferredWidth() const;

    void resized() override;

    juce::ComboBox& getComboBox() noexcept { return box; }

private:
    juce::ComboBox box;
    std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceDropdown)
};
} // namespace vorrels::ui::widgets

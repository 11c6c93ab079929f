#pragma once

#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorrels::ui::widgets
{
/** The drive stage's card: mode dropdown, transfer-curve thumbnail, ON and AMOUNT chips. Message thread only. */
class DriveCard : public juce::Component
{
public:
    /** Every parameter id this looks up by name, for the check that the layout holds each. */
    static juce::StringArray parameterIds();

    explicit DriveCard (juce::AudioProcessorValueTreeState& state);
    ~DriveCard() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    ChoiceDropdown& getModeDropdown() noexcept { return *modeDropdown; }
    DriveThumbnail& getThumbnail() noexcept { return *thumbnail; }
    ValueChip& getOnChip() noexcept { return *onChip; }
    ValueChip& getAmountChip() noexcept { return *amountChip; }

private:
    juce::AudioProcessorValueTreeState& state;
    std::unique_ptr<ChoiceDropdown> modeDropdown;
    std::unique_ptr<DriveThumbnail> thumbnail;
    std::unique_ptr<ValueChip> onChip;
    std::unique_ptr<ValueChip> amountChip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DriveCard)
};
} // namespace vorrels::ui::widgets

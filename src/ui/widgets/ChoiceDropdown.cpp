/*
 * Wraps a combo box around a choice parameter. The constructor fills the items from the
 * parameter's choices and binds the box through a ComboBoxParameterAttachment, which then keeps
 * the selection and the parameter in step. preferredWidth sizes the box for its longest item.
 */
#include "ui/widgets/ChoiceDropdown.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui::widgets
{
namespace
{
    // Room for the text inset and the chevron, and the narrowest a dropdown gets.
    constexpr int chromeWidth = 42;
    constexpr int minimumWidth = 88;
} // namespace

ChoiceDropdown::ChoiceDropdown (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                                const juce::String& name)
{
    box.setWantsKeyboardFocus (true);
    box.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    box.setTitle (name);
    box.setTooltip (name);
    box.setHelpText ("Choose " + name.toLowerCase() + ".");
    box.setJustificationType (juce::Justification::centredLeft);
    // Without this, the wheel over the box would change the selection.
    box.setScrollWheelEnabled (false);

    auto* parameter = state.getParameter (parameterId);

    // Ids start at 1 because a combo box uses 0 for no selection. Empty choices are skipped, but
    // the remaining items keep their original index + 1.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        for (int i = 0; i < choice->choices.size(); ++i)
            if (choice->choices[i].isNotEmpty())
                box.addItem (choice->choices[i].toUpperCase(), i + 1);

    addAndMakeVisible (box);

    // A parameter that exists but is not a choice is still attached, with no items to pick.
    if (parameter != nullptr)
        attachment = std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, box);
}

ChoiceDropdown::~ChoiceDropdown()
{
    // The attachment refers to box, so it is destroyed before the box.
    attachment.reset();
}

int ChoiceDropdown::preferredWidth() const
{
    int widest = 0;

    for (int i = 0; i < box.getNumItems(); ++i)
        widest = juce::jmax (widest, vorrels::ui::theme::textWidth (vorrels::ui::theme::Value, box.getItemText (i)));

    // A 50 px widest item gives 92; a 30 px one gives 72, which is raised to 88.
    return juce::jmax (widest + chromeWidth, minimumWidth);
}

void ChoiceDropdown::resized()
{
    box.setBounds (0, 0, getWidth(), getHeight());
}
} // namespace vorrels::ui::widgets

#include "app/TextFieldInput.h"

#include "core/Utf8Text.h"

namespace vorrels::ui
{
juce::String TextFieldInput::filterNewText (juce::TextEditor& field, const juce::String& newInput)
{
    // Nothing of JUCE's touches the input before it is our own valid text.
    auto text = core::validUtf8 (newInput);

    if (maxLength > 0)
        text = text.substring (0, maxLength - (field.getTotalNumChars() - field.getHighlightedRegion().getLength()));

    return text;
}

void guardTextField (juce::TextEditor& field, int maxLength)
{
    field.setInputFilter (new TextFieldInput (maxLength), true);
}

void setFieldText (juce::TextEditor& field, const juce::String& text)
{
    field.setText (core::validUtf8 (text), false);
}

namespace
{
/** Guards the field an editable label opens (a combo box's text, as the file browser's path), the
    moment it opens. Stateless: one for all labels, never removed. */
struct LabelFieldGuard final : public juce::Label::Listener
{
    void labelTextChanged (juce::Label*) override {}

    void editorShown (juce::Label*, juce::TextEditor& field) override
    {
        if (dynamic_cast<TextFieldInput*> (field.getInputFilter()) == nullptr)
            guardTextField (field);
    }
};
} // namespace

void guardTextFieldsIn (juce::Component& root)
{
    static LabelFieldGuard labelGuard;

    if (auto* field = dynamic_cast<juce::TextEditor*> (&root))
        if (dynamic_cast<TextFieldInput*> (field->getInputFilter()) == nullptr)
            guardTextField (*field);

    if (auto* label = dynamic_cast<juce::Label*> (&root))
        label->addListener (&labelGuard); // once: the list takes no duplicate

    for (auto* child : root.getChildren())
        guardTextFieldsIn (*child);
}
} // namespace vorrels::ui

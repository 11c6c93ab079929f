#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorrels::ui
{
/**
    The input filter of every text field of ours. JUCE's text editor hands whatever it inserts (a paste
    from the X clipboard, a typed key) to its input filter first, and JUCE's own filter and the editor
    then walk it as UTF-8 without checking it: a clipboard that ends in a lead byte without its
    continuation bytes makes them read past the end of the text. This filter decodes the text from its
    raw bytes first (a broken sequence becomes U+FFFD), then holds the field to maxLength characters as
    juce::TextEditor::LengthAndCharacterRestriction does (0: no limit).
*/
class TextFieldInput final : public juce::TextEditor::InputFilter
{
public:
    explicit TextFieldInput (int maxCharacters = 0) noexcept : maxLength (maxCharacters) {}

    juce::String filterNewText (juce::TextEditor& field, const juce::String& newInput) override;

private:
    int maxLength;
};

/** Gives field a TextFieldInput of its own (replacing any filter it had), holding it to maxLength
    characters (0: no limit). Use it in place of setInputRestrictions. */
void guardTextField (juce::TextEditor& field, int maxLength = 0);

/** Sets field's text (text from outside: a stored name) as valid UTF-8, without notification. */
void setFieldText (juce::TextEditor& field, const juce::String& text);

/** Guards every text field inside root (JUCE's own dialogs), and every field an editable label inside
    root opens later. */
void guardTextFieldsIn (juce::Component& root);
} // namespace vorrels::ui

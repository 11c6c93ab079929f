#pragma once

#include "ui/widgets/InlineEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorrels::ui::widgets
{
/**
    The header's preset strip: previous arrow, "PRESET n / m" over the preset's name, next arrow and
    BROWSE. A left click on the name renames in place, a right click opens the preset menu. The strip
    only shows what it is given and fires the callbacks its owners fill; an empty callback does nothing.
    Message thread.
*/
class PresetNavStrip : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    PresetNavStrip();

    std::function<void()> onPreviousPreset, onNextPreset, onBrowse;
    std::function<void (juce::String)> onRename;
    std::function<void()> onSave, onSaveAs, onLoadFromFile, onRevealFolder;

    /** What the editor appends to the name of a modified preset. */
    static const juce::String modifiedMark;

    /** The name without a trailing modified mark. */
    static juce::String nameWithoutModifiedMark (const juce::String& name);

    // Each returns true when what the strip shows changed (and it repainted).
    bool setPresetInfo (int number, int count);
    bool setPresetName (const juce::String& name);

    /** "PRESET 07 / 64": at least two digits each. */
    juce::String getNumberText() const;
    const juce::String& getPresetName() const noexcept { return presetName; }

    bool isRenaming() const noexcept { return renameEntry.isOpen(); }
    juce::TextEditor* getRenameEditor() const noexcept { return renameEntry.getEditor(); }

    /** The menu a right click on the name opens: 1 save, 2 save as, 3 load from file, 4 reveal folder. */
    static juce::PopupMenu buildPresetMenu();

    /** Fires the callback of a menu result; 0 (dismissed) does nothing. */
    void handlePresetMenuResult (int result);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    class ArrowButton : public juce::Button
    {
    public:
        ArrowButton (const juce::String& name, int pointing); // 0 previous (left), 1 next (right)
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        const int direction;
    };

    class BrowseButton : public juce::Button
    {
    public:
        BrowseButton();
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    };

    ArrowButton prevButton { "prev", 0 };
    ArrowButton nextButton { "next", 1 };
    BrowseButton browseButton;

private:
    juce::Rectangle<int> nameArea() const;     // the lower half of the area between the arrows
    juce::Rectangle<int> numberArea() const;   // the upper half

    void beginRename();
    void commitRename (const juce::String& text);
    void cancelRename();
    void showPresetMenu();

    int presetNumber = 1;
    int presetCount = 1;
    juce::String presetName;

    InlineEntry renameEntry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNavStrip)
};
} // namespace vorrels::ui::widgets

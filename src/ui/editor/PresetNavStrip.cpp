/*
 * Implements the header preset strip: arrows, a number line over the name, and BROWSE. Button
 * clicks and menu picks all go through fire to callbacks the owner sets. A left click in the name
 * half opens an InlineEntry, which commits or cancels back into the strip. A right click opens the
 * preset menu asynchronously, and its result reaches handlePresetMenuResult only if the strip
 * still exists. The two setters repaint only the half they change and report whether anything
 * changed.
 */
#include "ui/editor/PresetNavStrip.h"

#include "app/TextFieldInput.h"
#include "core/PluginProcessor.h"
#include "core/XmlText.h"
#include "ui/theme/Theme.h"

namespace vorrels::ui::widgets
{
namespace
{
// At the default 372 × 36 size, the name and number areas span x 36 to 240. The next arrow sits at
// 240–268, and BROWSE is at 276–372, from y 4 with a height of 28.
constexpr int arrowWidth = 28;
constexpr int nameLeft = 36;   // the name area starts after the previous arrow and a gap
constexpr int rightBlock = 132; // next arrow, gap and BROWSE
constexpr int browseWidth = 96;

enum MenuItem
{
    saveItem = 1,
    saveAsItem,
    loadItem,
    revealItem
};

void fire (const std::function<void()>& callback)
{
    if (callback)
        callback();
}

juce::Rectangle<float> outlineArea (int w, int h)
{
    // The outline is inset by half a pixel and shrunk by one, so a 1 px stroke falls on whole
    // pixels inside the bounds. jmax keeps a zero-sized button from producing a negative size.
    return { 0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0) };
}
} // namespace

const juce::String PresetNavStrip::modifiedMark (" *");

juce::String PresetNavStrip::nameWithoutModifiedMark (const juce::String& name)
{
    auto result = name;

    // Every trailing mark is removed, so "Pad * *" becomes "Pad". A name without the mark is
    // returned unchanged.
    while (result.endsWith (modifiedMark))
        result = result.dropLastCharacters (modifiedMark.length());

    return result;
}

PresetNavStrip::PresetNavStrip()
{
    prevButton.onClick = [this] { fire (onPreviousPreset); };
    nextButton.onClick = [this] { fire (onNextPreset); };
    browseButton.onClick = [this] { fire (onBrowse); };

    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    addAndMakeVisible (browseButton);

    setTooltip (juce::String::fromUTF8 ("Click name to rename \xc2\xb7 right-click for Save / Load / Reveal folder"));
    setSize (372, 36);
}

bool PresetNavStrip::setPresetInfo (int number, int count)
{
    // Unchanged values skip the repaint and report false.
    if (number == presetNumber && count == presetCount)
        return false;

    presetNumber = number;
    presetCount = count;
    repaint (numberArea());
    return true;
}

bool PresetNavStrip::setPresetName (const juce::String& name)
{
    if (name == presetName)
        return false;

    presetName = name;
    repaint (nameArea());
    return true;
}

juce::String PresetNavStrip::getNumberText() const
{
    // %02d pads but never truncates, so 7 of 120 reads "PRESET 07 / 120".
    return juce::String::formatted ("PRESET %02d / %02d", presetNumber, presetCount);
}

juce::Rectangle<int> PresetNavStrip::numberArea() const
{
    return { nameLeft, 0, getWidth() - nameLeft - rightBlock, getHeight() / 2 };
}

juce::Rectangle<int> PresetNavStrip::nameArea() const
{
    const auto h = getHeight();
    // For an odd height such as 35, the number half gets 17 px and the name half starts at y 17
    // with 18 px.
    return { nameLeft, h / 2, getWidth() - nameLeft - rightBlock, h - h / 2 };
}

void PresetNavStrip::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // jmin keeps the previous arrow from being wider than the strip itself.
    prevButton.setBounds (0, 0, juce::jmin (w, arrowWidth), h);
    renameEntry.setBounds ({ nameLeft, h - h / 2, w - nameLeft - rightBlock, h / 2 });
    nextButton.setBounds (w - rightBlock, 0, arrowWidth, h);
    browseButton.setBounds (w - browseWidth, 4, browseWidth, juce::jmax (h - 8, 0));
}

void PresetNavStrip::paint (juce::Graphics& g)
{
    g.setColour (theme::textMuted);
    g.setFont (theme::makeRoleFont (theme::Caption));
    g.drawText (getNumberText(), numberArea(), juce::Justification::centredLeft, true);

    if (isRenaming())
        return; // the editor covers the name

    g.setColour (theme::textBright);
    g.setFont (theme::makeRoleFont (theme::Body));
    g.drawText (presetName, nameArea(), juce::Justification::centredLeft, true);
}

void PresetNavStrip::mouseDown (const juce::MouseEvent& e)
{
    const auto x = e.x;
    const auto y = e.y;
    const auto w = getWidth();
    const auto h = getHeight();

    // Only the lower half between the arrows reacts. Clicks on the number line or on the buttons'
    // columns are ignored here.
    if (x < nameLeft || x >= w - rightBlock || y < h - h / 2 || y >= h)
        return;

    if (e.mods.isRightButtonDown())
        showPresetMenu();
    else
        beginRename();
}

juce::PopupMenu PresetNavStrip::buildPresetMenu()
{
    juce::PopupMenu menu;
    menu.addItem (saveItem, "Save preset");
    menu.addItem (saveAsItem, juce::String::fromUTF8 ("Save preset as\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (loadItem, juce::String::fromUTF8 ("Load preset from file\xe2\x80\xa6"));
    menu.addSeparator();
    menu.addItem (revealItem, "Reveal user preset folder");
    return menu;
}

void PresetNavStrip::handlePresetMenuResult (int result)
{
    switch (result)
    {
        case saveItem: fire (onSave); break;
        case saveAsItem: fire (onSaveAs); break;
        case loadItem: fire (onLoadFromFile); break;
        case revealItem: fire (onRevealFolder); break;
        default: break; // dismissed
    }
}

void PresetNavStrip::showPresetMenu()
{
    // The SafePointer lets the asynchronous menu result be dropped when the strip is deleted
    // before the menu closes.
    juce::Component::SafePointer<PresetNavStrip> strip (this);

    // The menu takes the strip's look (the editor's), so it uses the theme's font.
    auto menu = buildPresetMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [strip] (int result)
    {
        if (strip != nullptr)
            strip->handlePresetMenuResult (result);
    });
}

void PresetNavStrip::beginRename()
{
    const auto h = getHeight();

    // The commit and cancel handlers are bound again on each open before the entry is shown.
    renameEntry.onCommit = [this] (const juce::String& text) { commitRename (text); };
    renameEntry.onCancel = [this] { cancelRename(); };

    // The editor opens on the name itself: the modified mark is the editor's display, not part of it.
    renameEntry.open (*this, nameWithoutModifiedMark (presetName), { nameLeft, h - h / 2, getWidth() - nameLeft - rightBlock, h / 2 });

    if (auto* editor = renameEntry.getEditor())
    {
        const auto font = theme::makeRoleFont (theme::Body);
        theme::styleTextEditor (*editor, font, theme::surface, theme::accent, theme::accent, theme::textBright,
                                theme::accent.withAlpha ((juce::uint8) 76));
        editor->setBorder (juce::BorderSize<int> (1, 1, 1, 3)); // the text editor's own default
        editor->setIndents (2, 0);
        guardTextField (*editor, VorrelsAudioProcessor::maximumNameLength); // what a saved name reads back
        editor->applyFontToAllText (font);
        editor->applyColourToAllText (theme::textBright);
        editor->selectAll();
    }

    repaint (nameArea());
}

void PresetNavStrip::commitRename (const juce::String& text)
{
    // The entry has already closed its editor. A pasted name may hold controls: the strip shows, and
    // passes on, the one line that is stored.
    const auto newName = nameWithoutModifiedMark (core::storableName (text).trim()).trim();
    const bool renamed = newName.isNotEmpty() && newName != nameWithoutModifiedMark (presetName);

    // Renaming does not save: a modified preset keeps its mark until the editor says otherwise.
    if (renamed)
        presetName = presetName.endsWith (modifiedMark) ? newName + modifiedMark : newName;

    // Laying out again and repainting the whole strip redraws the name, which paint skipped while
    // the entry was open.
    resized();
    repaint();

    // Last, and through a copy: the callback may destroy the strip.
    if (renamed && onRename)
    {
        auto callback = onRename;
        callback (newName);
    }
}

void PresetNavStrip::cancelRename()
{
    resized();
    repaint();
}

//==============================================================================
PresetNavStrip::ArrowButton::ArrowButton (const juce::String& name, int pointing)
    : juce::Button (name), direction (pointing)
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (direction == 0 ? "Previous preset" : "Next preset");
}

void PresetNavStrip::ArrowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                               bool shouldDrawButtonAsDown)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Keyboard focus alone also switches to the chip background, so a focused arrow is visibly
    // marked.
    const auto focused = hasKeyboardFocus (false);

    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown || focused)
    {
        theme::paintChipBackground (g, getLocalBounds().toFloat(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown,
                                    false, focused, isEnabled());
    }
    else
    {
        constexpr float corner = 2.0f;
        g.setColour (theme::raised.withAlpha ((juce::uint8) 26));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);
        g.setColour (theme::border.withAlpha ((juce::uint8) 89));
        g.drawRoundedRectangle (outlineArea (w, h), corner, 1.0f);
    }

    if (! isEnabled())
        g.setColour (theme::textDisabled);
    else if (shouldDrawButtonAsHighlighted)
        g.setColour (theme::textBright);
    else
        g.setColour (theme::text);

    constexpr float inset = 8.0f;
    // The chevron sits inside an 8 px inset. For a 28 × 36 arrow, iw is 12 and ih is 20, so the
    // previous arrow runs from (20, 8) to (8, 18) to (20, 28).
    const auto iw = (float) juce::jmax (w - 16, 0);
    const auto ih = (float) juce::jmax (h - 16, 0);

    juce::Path chevron;

    if (direction == 0)
    {
        chevron.startNewSubPath (inset + iw, inset);
        chevron.lineTo (inset, inset + ih / 2.0f);
        chevron.lineTo (inset + iw, inset + ih);
    }
    else
    {
        chevron.startNewSubPath (inset, inset);
        chevron.lineTo (inset + iw, inset + ih / 2.0f);
        chevron.lineTo (inset, inset + ih);
    }

    // A hovered arrow gets a slightly heavier stroke. Mitered joins keep the chevron's point
    // sharp.
    g.strokePath (chevron, juce::PathStrokeType (shouldDrawButtonAsHighlighted ? 1.5f : 1.25f,
                                                 juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

//==============================================================================
PresetNavStrip::BrowseButton::BrowseButton()
    : juce::Button ("browse")
{
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("Browse presets");
}

void PresetNavStrip::BrowseButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                bool shouldDrawButtonAsDown)
{
    constexpr float corner = 4.0f;
    const auto w = getWidth();
    const auto h = getHeight();

    // Accent wash: 22 % of full alpha while pressed, 16 % while hovered.
    const auto washAlpha = shouldDrawButtonAsDown ? 56 : (shouldDrawButtonAsHighlighted ? 41 : 0);
    g.setColour (theme::accent.withAlpha ((juce::uint8) washAlpha));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), corner);

    // When focused, a 2 px focus outline replaces the 1.5 px accent outline instead of adding to
    // it.
    if (hasKeyboardFocus (false))
    {
        g.setColour (theme::focus);
        g.drawRoundedRectangle (outlineArea (w, h), corner, 2.0f);
    }
    else
    {
        g.setColour (theme::accent);
        g.drawRoundedRectangle (outlineArea (w, h), corner, 1.5f);
    }

    g.setColour (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown ? theme::textBright : theme::accentSoft);
    g.setFont (theme::makeRoleFont (theme::Caption));
    g.drawText ("BROWSE", getLocalBounds(), juce::Justification::centred, true);
}
} // namespace vorrels::ui::widgets

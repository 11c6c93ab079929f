/*
 * Draws and drives the middle column of the preset browser: a header with a lazily made search
 * field and a sort button, then a list of preset rows that scrolls by whole rows without a scroll
 * bar. The owner fills rows, and the mouse handlers find the row under the pointer through rowAt,
 * which uses the same rowTop and scrollOffset geometry that paintRow draws with. Hover, selection
 * and the marked audition row are plain ints, with -1 meaning none; each handler repaints only
 * when one of them changes and then reports to the owner through the on… callbacks. The search
 * text outlives the field, so releaseSearchBox and getSearchBox can be called in any order.
 */
#include "ui/views/PresetList.h"

#include "ui/theme/Theme.h"
#include "desktop/TextFieldInput.h"

namespace vorrels::ui::views::browser
{
// Only unmodified presses count, so Shift+Up or Ctrl+Return still reach the text editor.
bool SearchBox::isBrowserKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    return ! key.getModifiers().isAnyModifierKeyDown()
           && (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey
               || code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey);
}

bool SearchBox::keyPressed (const juce::KeyPress& key)
{
    // Returning false for a browser key lets JUCE pass it on to the parent components instead of
    // the editor using it.
    return ! isBrowserKey (key) && juce::TextEditor::keyPressed (key);
}

//==============================================================================
PresetList::PresetList()
{
    // The list does not change the button text or reorder rows itself; the owner does that from
    // onSortToggled.
    sortButton.onClick = [this]
    {
        if (onSortToggled)
            onSortToggled();
    };
    addAndMakeVisible (sortButton);
}

juce::String PresetList::sortByNameText() { return juce::String::fromUTF8 ("SORT \xc2\xb7 A\xe2\x86\x92Z"); }
juce::String PresetList::sortRecentText() { return juce::String::fromUTF8 ("SORT \xc2\xb7 RECENT"); }

int PresetList::sortButtonWidth()
{
    // The button holds whichever text is the longer, so neither is cut; the search box gives way.
    const int longest = std::max (theme::textWidth (theme::Caption, sortByNameText()),
                                  theme::textWidth (theme::Caption, sortRecentText()));
    // Example: if the longer caption measures 60 px, 60 + 16 = 76 and the minimum of 89 wins; at
    // 100 px the width is 116.
    return std::max (89, longest + 16);
}

SearchBox& PresetList::getSearchBox()
{
    if (searchBox != nullptr)
        return *searchBox;

    // Made on first request and kept until releaseSearchBox; later calls return the same field.
    searchBox = std::make_unique<SearchBox>();
    searchBox->setTextToShowWhenEmpty (juce::String::fromUTF8 ("search presets\xe2\x80\xa6"), theme::textMuted);
    theme::styleTextEditor (*searchBox, theme::makeRoleFont (theme::Body), theme::surface, theme::border,
                            theme::accent, theme::textBright, theme::accent.withAlpha ((juce::uint8) 76));
    searchBox->setIndents (12, 8);
    desktop::guardTextField (*searchBox);
    // The saved text is restored without a change message, so bringing the field back does not
    // fire onSearchChanged.
    searchBox->setText (searchText, false);
    searchBox->onTextChange = [this]
    {
        // The text is copied on every edit, so searchText stays current even if the field is later
        // dropped.
        searchText = searchBox->getText();
        if (onSearchChanged)
            onSearchChanged (searchText);
    };
    addAndMakeVisible (*searchBox);
    // Adding a child does not trigger resized, so the new field would stay at zero size without
    // this call.
    resized();
    return *searchBox;
}

void PresetList::releaseSearchBox()
{
    if (searchBox == nullptr)
        return;

    // Saved before the field is destroyed; getSearchText then answers from this copy.
    searchText = searchBox->getText();
    removeChildComponent (searchBox.get());
    searchBox.reset();
}

void PresetList::resized()
{
    // The header ends at x 576, the same right edge as rowBounds (24 + 552).
    constexpr int right = 576, gap = 8, left = 24;
    const int sortWidth = sortButtonWidth();
    if (searchBox != nullptr)
        searchBox->setBounds (left, 32, std::max (right - sortWidth - gap - left, 0), 36);
    sortButton.setBounds (right - sortWidth, 32, sortWidth, 36);
}

//==============================================================================
juce::Rectangle<int> PresetList::rowBounds (int row) const
{
    return { 24, rowTop (row), 552, rowHeight };
}

juce::Rectangle<int> PresetList::auditionButtonBounds (int row) const
{
    // Sits at x 498..570, from 20 to 45 px down a 66 px row, inside rowBounds.
    return { 498, rowTop (row) + 20, 72, 25 };
}

bool PresetList::isRowShown (int row) const
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row] == nullptr)
        return false;

    const int top = rowTop (row);
    // The row area runs from y 84 to getHeight − 32. Example: at height 500 with no scroll, row 5
    // (top 414) is partly shown, while row 6 (top 480) is not.
    return top + rowHeight > rowAreaTop && top < getHeight() - bottomMargin;
}

int PresetList::rowAt (juce::Point<int> point) const
{
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rowBounds (i).contains (point))
            return isRowShown (i) ? i : -1;

    return -1;
}

bool PresetList::isOnAuditionButton (int row, juce::Point<int> point) const
{
    // A row of -1 has no button, which lets callers pass rowAt's result straight in.
    return row >= 0 && auditionButtonBounds (row).contains (point);
}

//==============================================================================
void PresetList::mouseMove (const juce::MouseEvent& event)
{
    const int row = rowAt (event.getPosition());
    const int auditionHover = isOnAuditionButton (row, event.getPosition()) ? row : -1;

    // Repaints only when the row or button under the pointer changes, not on every move.
    if (row != hoverRow || auditionHover != hoverAuditionRow)
    {
        hoverRow = row;
        hoverAuditionRow = auditionHover;
        repaint();
    }
}

void PresetList::mouseExit (const juce::MouseEvent&)
{
    if (hoverRow != -1 || hoverAuditionRow != -1)
    {
        hoverRow = -1;
        hoverAuditionRow = -1;
        repaint();
    }
}

void PresetList::mouseDown (const juce::MouseEvent& event)
{
    const int row = rowAt (event.getPosition());
    if (row < 0)
        return;

    if (isOnAuditionButton (row, event.getPosition()))
    {
        // A second click on the marked button unmarks it. onAudition fires with the row either
        // way, so the owner reads auditionRow to tell start from stop. Selection is left as it
        // was.
        auditionRow = (auditionRow == row) ? -1 : row;
        repaint();

        if (onAudition)
            onAudition (row);
        return;
    }

    // Clicking the selected row again sends no second onRowSelected.
    if (row == selectedRow)
        return;

    selectedRow = row;
    repaint();

    if (onRowSelected)
        onRowSelected (row);
}

void PresetList::mouseDoubleClick (const juce::MouseEvent& event)
{
    const int row = rowAt (event.getPosition());
    // JUCE has already sent the click to mouseDown, so the row is selected by now. A double click
    // on the audition button does not activate the row.
    if (row >= 0 && ! isOnAuditionButton (row, event.getPosition()) && onRowActivated)
        onRowActivated (row);
}

int PresetList::maxScrollOffset() const
{
    const int visible = juce::jmax (getHeight() - rowAreaTop - bottomMargin, 0);
    // Example: height 500 leaves 384 px visible; 10 rows are 660 px, so the maximum is 276. That
    // is not a whole number of rows, which is why the last step can stop short.
    return juce::jmax (rowHeight * (int) rows.size() - visible, 0);
}

void PresetList::scrollRows (int delta)
{
    if (delta == 0)
        return;

    // From the row at the top of the area, whole rows on; the last step may stop short at the end.
    const int topRow = delta > 0 ? scrollOffset / rowHeight : (scrollOffset + rowHeight - 1) / rowHeight;
    const int offset = juce::jlimit (0, maxScrollOffset(), (topRow + delta) * rowHeight);

    if (offset == scrollOffset)
        return;

    scrollOffset = offset;
    repaint();
}

void PresetList::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // Only the sign of the wheel delta counts; each wheel event moves exactly one row whatever its
    // size.
    const auto amount = wheel.deltaY * (wheel.isReversed ? -1.0f : 1.0f);

    if (amount == 0.0f || rows.empty())
    {
        // The base implementation hands the wheel to the parent, so an empty list or a sideways
        // scroll can still scroll an enclosing view.
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }

    scrollRows (amount < 0.0f ? 1 : -1); // wheel down shows the rows further down
    // The rows moved under a pointer that stayed still, so hover is worked out again from the same
    // position.
    mouseMove (event);                   // the row under the pointer has changed
}

juce::MouseCursor PresetList::getMouseCursor()
{
    return rowAt (getMouseXYRelative()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                              : juce::MouseCursor::NormalCursor;
}

//==============================================================================
void PresetList::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
    g.setColour (theme::border);
    // A one-pixel divider under the header, at the same y as in the sidebar.
    g.fillRect (0, 68, getWidth(), 1);

    if (rows.empty())
    {
        g.setColour (theme::textMuted);
        g.setFont (theme::makeRoleFont (theme::Body));
        // An empty rows vector is the only case that shows this message.
        g.drawText ("No presets match the search.", juce::Rectangle<int> (0, 108, getWidth(), juce::jmax (getHeight() - 108, 0)),
                    juce::Justification::centredTop, true);
        return;
    }

    for (int i = 0; i < (int) rows.size(); ++i)
        paintRow (g, i);
}

void PresetList::paintRow (juce::Graphics& g, int row)
{
    // A row with a null entry, or one outside the row area, draws nothing, not even its number.
    if (! isRowShown (row))
        return;

    const auto& entry = *rows[(size_t) row];
    const int top = rowTop (row);
    const auto bounds = rowBounds (row);

    // Selection wins over hover, so a hovered selected row keeps its selected look.
    if (row == selectedRow)
    {
        g.setColour (theme::accentTint);
        g.fillRect (bounds);
        g.setColour (theme::accentDeep);
        g.drawRect (bounds, 1);
    }
    else if (row == hoverRow)
    {
        g.setColour (theme::hoverOverlay);
        g.fillRect (bounds);
    }

    g.setColour (theme::textMuted);
    g.setFont (theme::makeRoleFont (theme::Caption));
    // One-based and padded to two digits: row 0 shows "01"; past 99 it grows to three digits.
    g.drawText (juce::String::formatted ("%02d", row + 1), juce::Rectangle<int> (40, top + 25, 24, 15),
                juce::Justification::centredLeft, true);

    // An entry that is not available draws its name in the dimmer text colour.
    g.setColour (entry.available ? theme::textBright : theme::text);
    g.setFont (theme::makeRoleFont (theme::Body));
    g.drawText (entry.displayName, juce::Rectangle<int> (72, top + 16, 363, 18), juce::Justification::centredLeft, true);

    g.setColour (theme::textMuted);
    g.setFont (theme::makeRoleFont (theme::Small));
    g.drawText (entry.description, juce::Rectangle<int> (72, top + 34, 363, 16), juce::Justification::centredLeft, true);

    if (entry.flagship)
    {
        g.setColour (theme::accent);
        g.drawRoundedRectangle (419.5f, (float) top + 23.5f, 62.0f, 19.0f, 2.0f, 1.0f);
        g.setFont (theme::makeRoleFont (theme::Caption));
        // Squeezed rather than cut: the tracked caption is a little wider than the badge.
        g.drawFittedText ("FLAGSHIP", juce::Rectangle<int> (419, top + 23, 63, 20), juce::Justification::centred, 1);
    }

    paintAuditionButton (g, row);
}

void PresetList::paintAuditionButton (juce::Graphics& g, int row)
{
    juce::Colour fill = theme::raised, outline = theme::border, label = theme::text;

    // The marked state wins over hover, as selection does in paintRow.
    if (row == auditionRow)
    {
        fill = theme::accent.withAlpha ((juce::uint8) 46);
        outline = label = theme::accent;
    }
    else if (row == hoverAuditionRow)
    {
        fill = theme::raised.brighter (0.1f);
        outline = theme::accent.withAlpha ((juce::uint8) 102);
        label = theme::textBright;
    }

    const auto button = auditionButtonBounds (row).toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (button, 2.0f);
    g.setColour (outline);
    // Inset by half a pixel and one pixel smaller than the 72×25 box, so the 1 px stroke lands on
    // whole pixels inside it.
    g.drawRoundedRectangle (button.getX() + 0.5f, button.getY() + 0.5f, 71.0f, 24.0f, 2.0f, 1.0f);
    g.setColour (label);
    g.setFont (theme::makeRoleFont (theme::Caption));
    g.drawText ("AUDITION", button, juce::Justification::centred, true);
}
} // namespace vorrels::ui::views::browser

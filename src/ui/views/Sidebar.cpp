/*
 * Draws the category column of the preset browser and turns clicks on it into a selected index.
 * Entries sit in fixed 35 px slots from y 84, so entryBounds maps an index to its slot and entryAt
 * maps a point back to an index; hover, click and cursor all go through entryAt. The owner fills
 * entries and reads selectedEntry or listens to onEntrySelected; hoverEntry is -1 when the pointer
 * is over no entry.
 */
#include "ui/views/Sidebar.h"

#include "ui/theme/Theme.h"

namespace vorrels::ui::views::browser
{
namespace
{
constexpr int entryTop = 84, entryHeight = 35, entryLeft = 24, entryWidth = 172;
}

juce::Rectangle<int> Sidebar::entryBounds (int index)
{
    // Example: index 2 spans y 154..189 at x 24..196.
    return { entryLeft, entryTop + entryHeight * index, entryWidth, entryHeight };
}

int Sidebar::entryAt (juce::Point<int> point) const
{
    // Only entries that exist can be hit; a point below the last entry returns -1.
    for (int i = 0; i < (int) entries.size(); ++i)
        if (entryBounds (i).contains (point))
            return i;

    return -1;
}

void Sidebar::mouseMove (const juce::MouseEvent& event)
{
    const int entry = entryAt (event.getPosition());
    if (entry != hoverEntry)
    {
        hoverEntry = entry;
        repaint();
    }
}

void Sidebar::mouseExit (const juce::MouseEvent&)
{
    if (hoverEntry != -1)
    {
        hoverEntry = -1;
        repaint();
    }
}

void Sidebar::mouseDown (const juce::MouseEvent& event)
{
    const int entry = entryAt (event.getPosition());
    // Reselecting the current entry does nothing. selectedEntry is updated before the callback, so
    // the callback already sees the new index.
    if (entry < 0 || entry == selectedEntry)
        return;

    selectedEntry = entry;
    repaint();

    if (onEntrySelected)
        onEntrySelected (entry);
}

juce::MouseCursor Sidebar::getMouseCursor()
{
    return entryAt (getMouseXYRelative()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                                : juce::MouseCursor::NormalCursor;
}

void Sidebar::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);
    theme::drawCaption (g, { 24, 42, 172, 16 }, "CATEGORY", theme::textMuted);

    g.setColour (theme::border);
    // The same divider height as the preset list's header, so the two columns line up.
    g.fillRect (0, 68, getWidth(), 1);

    for (int i = 0; i < (int) entries.size(); ++i)
        paintEntry (g, i);
}

void Sidebar::paintEntry (juce::Graphics& g, int index)
{
    const auto& entry = entries[(size_t) index];
    const auto bounds = entryBounds (index);
    const bool selected = index == selectedEntry;

    if (selected)
    {
        g.setColour (theme::surface);
        g.fillRect (bounds);
        g.setColour (theme::accentDeep);
        // A selected entry gets the surface fill and a 4 px accent bar along its left edge.
        g.fillRect (bounds.withWidth (4));
    }
    else if (index == hoverEntry)
    {
        g.setColour (theme::hoverOverlay);
        g.fillRect (bounds);
    }

    // Hover brightens the name just as selection does, but only selection changes the background.
    g.setColour (selected || index == hoverEntry ? theme::textBright : theme::text);
    g.setFont (theme::makeRoleFont (theme::Caption));
    // As the manifest spells it; a long name is squeezed before it is cut.
    g.drawFittedText (entry.name, juce::Rectangle<int> (36, bounds.getY(), 112, entryHeight),
                      juce::Justification::centredLeft, 1);

    g.setColour (selected ? theme::text : theme::textMuted);
    g.setFont (theme::makeRoleFont (theme::Value));
    // The count is right-aligned to x 184, 12 px inside the entry's right edge.
    g.drawText (juce::String (entry.count), juce::Rectangle<int> (140, bounds.getY(), 44, entryHeight),
                juce::Justification::centredRight, true);
}
} // namespace vorrels::ui::views::browser

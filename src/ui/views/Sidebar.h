#pragma once

#include "presets/Catalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorrels::ui::views::browser
{
/** One row of the category column: "ALL" or a category, with the presets it offers. */
struct SidebarEntry
{
    juce::String id;    // "__all__" or a category id
    juce::String name;  // "ALL" or the category name
    int count = 0;      // the number shown beside the name
    std::vector<const presets::PresetEntry*> presets;
};

/** The category column of the preset browser. Rows are 35 px high from y 84. */
class Sidebar : public juce::Component
{
public:
    std::function<void (int index)> onEntrySelected;
    std::vector<SidebarEntry> entries;
    int selectedEntry = 0;
    int hoverEntry = -1;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;

    /** Index of the entry holding the point, or -1. */
    int entryAt (juce::Point<int> point) const;
    static juce::Rectangle<int> entryBounds (int index);

private:
    void paintEntry (juce::Graphics& g, int index);
};
} // namespace vorrels::ui::views::browser

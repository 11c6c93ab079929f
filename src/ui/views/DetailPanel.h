#pragma once

#include "presets/Catalogue.h"
#include "ui/views/BrowserButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vorrels::ui::views::browser
{
/** The right column of the preset browser: the shown preset's heading, name, description, preview picture
    and signature, with LOAD and the favourite star. */
class DetailPanel : public juce::Component
{
public:
    DetailPanel();

    std::function<void()> onLoad;
    std::function<void()> onFavouriteToggled;
    const presets::PresetEntry* preset = nullptr;
    juce::String categoryName;
    juce::Image previewImage;   // invalid when there is none
    AccentButton loadButton { "LOAD" };
    StarButton starButton;

    /** Shows p (or nothing for null) under the category name; reads its preview picture from disk. */
    void setPreset (const presets::PresetEntry* p, const juce::String& category);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void paintPreview (juce::Graphics& g);
    void paintSignature (juce::Graphics& g);
};

/** Folder, under a searched folder, that holds the preview pictures. */
inline constexpr const char* previewFolderPath = "presets/previews";

/**
    Full path of the preview picture named src, or empty: "presets/previews"/src under the working folder or
    one of its five parents, else under the executable's folder or one of its six parents. src must be a
    plain file name: one with a path separator, a drive colon or ".." finds nothing.
*/
juce::String findPreviewImage (const juce::String& src);

/** findPreviewImage with the working folder and the executable file given. */
juce::String findPreviewImageFrom (const juce::String& src, const juce::File& workingFolder,
                                   const juce::File& executableFile);
} // namespace vorrels::ui::views::browser

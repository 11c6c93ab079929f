#pragma once

#include "presets/Catalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VorrelsAudioProcessor;

namespace vorrels::ui::views
{
/**
    The preset browser page: categories, the searchable and sortable list, and the shown preset with
    LOAD and the favourite star. Covers the whole editor while it is open.

    AUDITION tries a preset out without changing the preset identity; closing the browser (hiding or
    destroying it) without a load brings back the parameters, identity and modified mark from before the
    first audition. The catalogue must outlive the browser and stay unchanged. Message thread only.
*/
class BrowseView : public juce::Component
{
public:
    BrowseView (VorrelsAudioProcessor& processor, const presets::Catalogue& catalogue);
    ~BrowseView() override;

    /** Returns to the synth page. */
    std::function<void()> onClose;

    /** A factory preset was loaded (its file name): the owner sets the preset identity. */
    std::function<void (juce::String xml)> onPresetLoaded;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void visibilityChanged() override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowseView)
};
} // namespace vorrels::ui::views

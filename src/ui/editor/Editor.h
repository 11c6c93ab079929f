#pragma once

#include "core/PluginProcessor.h"
#include "files/SettingsFile.h"
#include "presets/Catalogue.h"
#include "ui/editor/DisplayScale.h"
#include "desktop/FixedWindowSize.h"
#include "desktop/FocusKeeper.h"
#include "ui/editor/Header.h"
#include "ui/editor/MatrixSlideOut.h"
#include "ui/editor/Notice.h"
#include "ui/editor/SettingsPanel.h"
#include "ui/editor/StatusFooter.h"
#include "ui/editor/Tooltips.h"

#include <functional>
#include <utility>
#include "ui/theme/LookAndFeel.h"
#include "ui/views/BrowseView.h"
#include "ui/views/SingleCanvasView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace vorrels::ui
{
/**
    The window content: every view on a 1100 x 680 logical canvas shown at one of four display
    scales, the view modes, the scale shortcuts, the footer and header refresh, and the preset actions
    (the preset-file workflow is in EditorPresetActions.cpp). Message thread only.
*/
class Editor : public juce::AudioProcessorEditor,
               public juce::DragAndDropContainer,
               public juce::Timer,
               private juce::FocusChangeListener,
               private juce::ChangeListener
{
public:
    /** The footer's and the identity's look: quick while a note sounds, slow at rest. */
    static constexpr int footerTickMs = 50, restingFooterTickMs = 500;
    static constexpr int tooltipDelayMs = 600;

    enum ViewMode : int
    {
        canvas = 0,
        browse = 1,
        settings = 2,
        matrix = 3
    };

    explicit Editor (VorrelsAudioProcessor&);
    ~Editor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    void setView (int mode);
    /** The user's choice of scale (snapped to a step): shown, stored and the window put on the screen,
        unless the window would not fit the screen at it (then nothing changes). A smaller scale than the
        one shown is always taken. */
    void setScale (float scale);

    /** Shows the largest step up to the chosen scale whose window fits the screen it is on, without
        storing it (the choice stays for a larger screen), and puts the window on that screen. */
    void fitToScreen();

    /** The room the editor's window has on the screen it is on; none while the editor is in no window on
        the desktop. By default it asks the top-level window's peer and juce::Desktop; tests replace it. */
    std::function<std::optional<WindowRoom>()> windowRoom;

    void parentHierarchyChanged() override;

    /** Called once, soon after the editor and everything in it has painted completely for the first
        time (never from inside the paint). */
    std::function<void()> onFirstCompletePaint;

    int getViewMode() const noexcept { return viewMode; }
    /** The scale shown. */
    float getDisplayScale() const noexcept { return displayScale; }
    /** The scale the user chose, as stored; larger than the one shown where it does not fit the screen. */
    float getChosenScale() const noexcept { return chosenScale; }
    int getCurrentPresetIndex() const noexcept { return currentPresetIndex; }

    //==============================================================================
    // Preset actions.
    void refreshPresetHeader();
    void stepToPreset (int target);
    void selectPresetById (const juce::String& xmlFileName);
    juce::String presetDisplayNameForId (const juce::String& xmlFileName) const;
    void onBrowserPresetLoaded (const juce::String& xmlFileName);
    void renamePreset (const juce::String& newName);
    /** Save writes the sound to the file its name maps to, asking first when that file is another
        preset's (see isResaveOf); Save As asks for a name. */
    void saveCurrentPreset (bool saveAs);
    /** Save As with the name typed in its dialog: writes it, or asks first when the file exists. */
    void saveAsNamed (const juce::String& typedName, const juce::File& folder);
    /** True when target is the file the sound was loaded from or last saved to, still holding the
        name being saved: then a plain Save replaces it without asking. */
    bool isResaveOf (const juce::File& target, const juce::String& name) const;
    /** Asks whether a file may be replaced and calls replace if so; by default an OK / Cancel box. */
    std::function<void (const juce::String& fileName, std::function<void()> replace)> confirmReplace;
    /** Writes the current sound as a user preset; the identity follows only a write that succeeded,
        and a failed one is told in the notice (the file on disk stays as it was). */
    bool writeUserPreset (const juce::File& folder, const juce::String& name);
    void loadPresetFromFile();
    /** Loads a chosen preset file; a file that is not a preset of ours (or damaged, or too large)
        changes nothing and the notice says why. */
    bool loadPresetFile (const juce::File& file);
    void revealUserPresetFolder();

    /** Shows one short message to the user (a failed save, a file not loaded) in the editor's notice,
        replacing any shown. Message thread. */
    void showNotice (const juce::String& message);

    static juce::Image makeGrainTexture();

    //==============================================================================
    // The children, for the editor's owner and tests.
    Header& getHeader() noexcept { return header; }
    widgets::StatusFooter& getFooter() noexcept { return footer; }
    widgets::SettingsPanel& getSettingsPanel() noexcept { return settingsPanel; }
    widgets::MatrixSlideOut& getMatrixSlideOut() noexcept { return matrixSlideOut; }
    views::SingleCanvasView& getCanvasView() noexcept { return *canvasView; }
    views::BrowseView& getBrowseView() noexcept { return *browseView; }
    juce::Component& getContent() noexcept { return content; }
    Notice& getNotice() noexcept { return notice; }
    Tooltips& getTooltips() noexcept { return tooltips; }

private:
    void timerCallback() override;
    void storeDisplayScale();
    void showScale (float scale);
    void applyScaleTransform();
    void reapplyScaleAsync();
    std::optional<WindowRoom> currentRoom() const;
    std::optional<WindowRoom> roomOnScreen() const;
    /** The largest step that fits the screen now (the largest step when that is not known). */
    float largestScaleThatFits() const;
    void placeWindowOnScreen();
    /** The size of the top-level window the editor is in that shows the whole editor and nothing more. */
    juce::Point<int> windowSizeAroundEditor() const;
    void onSavePresetDialogResult (int result, juce::AlertWindow* dialog, const juce::File& folder);
    void followProcessorIdentity();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void globalFocusChanged (juce::Component* focused) override;
    /** Deletes the dialog held in slot once its callback has returned, unless another replaced it. */
    void releaseDialogLater (std::unique_ptr<juce::AlertWindow>& slot, juce::AlertWindow* dialog);
    void askBeforeReplacing (const juce::String& fileName, std::function<void()> replace);

    VorrelsAudioProcessor& processor;
    LookAndFeel lookAndFeel;
    presets::Catalogue catalogue;
    juce::Component content;
    Header header;
    widgets::StatusFooter footer;
    widgets::SettingsPanel settingsPanel;
    widgets::MatrixSlideOut matrixSlideOut;
    std::unique_ptr<views::SingleCanvasView> canvasView;
    std::unique_ptr<views::BrowseView> browseView;
    Notice notice;
    Tooltips tooltips { *this, tooltipDelayMs };

    int viewMode = canvas;
    int currentPresetIndex = 1;
    bool lastDirty = false;
    juce::String lastPresetName, lastPresetSource;
    juce::Image grainTexture;
    float displayScale = 1.0f;
    float chosenScale = 1.0f;
    /** The top-level window the editor was last fitted into. */
    juce::Component::SafePointer<juce::Component> fittedWindow;
    /** The process's one settings file, shared with the standalone wrapper and the browser. */
    files::SettingsFile* settingsFile = nullptr;
    /** The editor's size at the scale shown, as its minimum and maximum: the window around it takes no
        other size (its own constrainer asks this one). */
    juce::ComponentBoundsConstrainer sizeAtScale;
    /** Holds the window the editor is in at the editor's size, against the window manager too. */
    std::unique_ptr<desktop::FixedWindowSize> windowSize;
    bool windowHeldAfterFirstPaint = false;
    std::unique_ptr<juce::AlertWindow> saveAsDialog, replaceDialog;
    desktop::FocusKeeper focusKeeper { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};
} // namespace vorrels::ui

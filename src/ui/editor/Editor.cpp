#include "ui/editor/Editor.h"

#include "desktop/Dialogs.h"
#include "files/SharedSettings.h"
#include "ui/theme/Palette.h"
#include "ui/widgets/KnobWiring.h"

namespace vorrels::ui
{
namespace
{
constexpr int grainSize = 96;
const juce::String factoryPrefix ("factory:");
const juce::Identifier displayScaleKey ("displayScale");
// Centred above the footer, over whatever view is shown; a longer message grows it upwards, up to the
// header.
const juce::Rectangle<int> noticeArea (250, 588, 600, 48);
constexpr int noticeHighestTop = 72;
} // namespace

Editor::Editor (VorrelsAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      catalogue (presets::Catalogue::loadEmbedded()),
      header (p.apvts),
      matrixSlideOut (p)
{
    setLookAndFeel (&lookAndFeel);
    lookAndFeel.onAlertWindowCreated = [] (juce::AlertWindow& window, juce::Component* associatedComponent)
    { desktop::Dialogs::belongToWindowOf (window, associatedComponent); };

    addAndMakeVisible (content);
    content.addAndMakeVisible (header);
    content.addAndMakeVisible (footer);

    canvasView = std::make_unique<views::SingleCanvasView> (processor);
    canvasView->onOpenMatrix = [this] { setView (matrix); };
    browseView = std::make_unique<views::BrowseView> (processor, catalogue);

    content.addAndMakeVisible (*canvasView);
    content.addChildComponent (*browseView);
    content.addChildComponent (matrixSlideOut);
    matrixSlideOut.onClose = [this] { setView (canvas); };
    content.addChildComponent (settingsPanel);
    settingsPanel.onClose = [this] { setView (canvas); };
    settingsPanel.onScaleChosen = [this] (float scale)
    {
        setScale (scale);
        settingsPanel.updateScaleButtons (displayScale, largestScaleThatFits());
    };
    settingsPanel.onRevealUserPresets = [this] { revealUserPresetFolder(); };
    content.addChildComponent (notice);

    settingsFile = &files::sharedSettingsFile();
    chosenScale = snapDisplayScale ((float) settingsFile->getDoubleValue (displayScaleKey.toString(), 1.0));
    displayScale = chosenScale; // until the editor is in a window on a screen (fitToScreen)
    windowRoom = [this] { return roomOnScreen(); };

    // The size is the scale's alone (set before the constrainer, which makes the editor one no host may
    // resize, and so the wrapper's window one the user may not resize either).
    showScale (displayScale);
    setConstrainer (&sizeAtScale);

    header.onBrowse = [this] { setView (browse); };
    header.onSettings = [this] { setView (settings); };
    header.onPreviousPreset = [this] { stepToPreset (currentPresetIndex - 1); };
    header.onNextPreset = [this] { stepToPreset (currentPresetIndex + 1); };
    header.presetStrip.onRename = [this] (const juce::String& name) { renamePreset (name); };
    header.presetStrip.onSave = [this] { saveCurrentPreset (false); };
    header.presetStrip.onSaveAs = [this] { saveCurrentPreset (true); };
    header.presetStrip.onLoadFromFile = [this] { loadPresetFromFile(); };
    header.presetStrip.onRevealFolder = [this] { revealUserPresetFolder(); };
    browseView->onClose = [this] { setView (canvas); };
    browseView->onPresetLoaded = [this] (const juce::String& xml) { onBrowserPresetLoaded (xml); };
    matrix::globalOpenMatrixCallback() = [this] (int) { setView (matrix); };
    confirmReplace = [this] (const juce::String& fileName, std::function<void()> replace)
    { askBeforeReplacing (fileName, std::move (replace)); };

    const auto source = processor.getPresetSource();
    if (source.startsWith (factoryPrefix))
        selectPresetById (source.substring (factoryPrefix.length()));

    refreshPresetHeader();
    setView (canvas);

    // The scale shortcuts work before anything has been clicked.
    setWantsKeyboardFocus (true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    processor.identityChanged.addChangeListener (this);
    startTimer (restingFooterTickMs);
}

Editor::~Editor()
{
    windowSize = nullptr; // asks this editor
    processor.identityChanged.removeChangeListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::PopupMenu::dismissAllActiveMenus(); // open menus borrow the look below
    setLookAndFeel (nullptr);
    matrix::globalOpenMatrixCallback() = nullptr;
}

//==============================================================================
void Editor::paint (juce::Graphics& g)
{
    g.fillAll (theme::background);

    // The window's first paint sets its bounds on X again (JUCE 7, as its image is made), and with them
    // size hints without limits: they are renewed after it.
    if (windowSize != nullptr && ! windowHeldAfterFirstPaint)
    {
        windowHeldAfterFirstPaint = true;
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Editor> (this)]
        {
            if (safeThis != nullptr && safeThis->windowSize != nullptr)
                safeThis->windowSize->hold();
        });
    }
}

void Editor::paintOverChildren (juce::Graphics& g)
{
    if (grainTexture.isNull())
        grainTexture = makeGrainTexture();

    g.setOpacity (1.0f);
    g.setTiledImageFill (grainTexture, 0, 0, 1.0f);
    g.fillRect (getLocalBounds());

    // Every child has painted by now: what the editor started with draws.
    if (onFirstCompletePaint != nullptr)
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Editor> (this)]
        {
            if (safeThis != nullptr && safeThis->onFirstCompletePaint != nullptr)
                std::exchange (safeThis->onFirstCompletePaint, nullptr)();
        });
}

juce::Image Editor::makeGrainTexture()
{
    juce::Image image (juce::Image::ARGB, grainSize, grainSize, true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    juce::Random random (12760416);

    for (int y = 0; y < grainSize; ++y)
    {
        for (int x = 0; x < grainSize; ++x)
        {
            const auto grey = (juce::uint8) random.nextInt (7);
            const auto alpha = (juce::uint8) random.nextInt (10);
            // Written straight into the premultiplied layout: a faint grey at most 9/255 opaque.
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
            pixel->setARGB (alpha, grey, grey, grey);
        }
    }
    return image;
}

void Editor::resized()
{
    // Only the scale sets the size: any other size given from outside is taken back.
    if (getWidth() != scaledWidth (displayScale) || getHeight() != scaledHeight (displayScale))
        reapplyScaleAsync();

    applyScaleTransform();

    header.setBounds (0, 0, canvasWidth, 64);
    footer.setBounds (0, 648, canvasWidth, 32);
    if (canvasView != nullptr)
        canvasView->setBounds (0, 72, canvasWidth, 568);
    if (browseView != nullptr)
        browseView->setBounds (0, 0, canvasWidth, canvasHeight);
    settingsPanel.setBounds (740, 72, 360, 568);
    matrixSlideOut.setBounds (16, 320, 1068, 320);
    notice.setBounds (noticeArea.withTop (noticeArea.getBottom() - juce::jmax (noticeArea.getHeight(), notice.getHeight())));
}

void Editor::releaseDialogLater (std::unique_ptr<juce::AlertWindow>& slot, juce::AlertWindow* dialog)
{
    // Deleted after the dialog's callback has returned: the dialog is still on the call stack.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Editor> (this), &slot, dialog]
    {
        if (safeThis != nullptr && slot.get() == dialog)
            slot.reset();
    });
}

void Editor::reapplyScaleAsync()
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Editor> (this)]
    {
        if (safeThis != nullptr)
            safeThis->showScale (safeThis->displayScale);
    });
}

void Editor::setScale (float scale)
{
    const auto wanted = snapDisplayScale (scale);
    if (const auto room = currentRoom(); room.has_value() && wanted > displayScale && ! fitsRoom (wanted, *room))
        return; // its window would reach off the screen

    chosenScale = wanted;
    showScale (wanted);
    storeDisplayScale();
    placeWindowOnScreen();
}

void Editor::showScale (float scale)
{
    displayScale = scale;
    const auto width = scaledWidth (displayScale), height = scaledHeight (displayScale);
    sizeAtScale.setSizeLimits (width, height, width, height);
    setSize (width, height);
    applyScaleTransform();
    settingsPanel.updateScaleButtons (displayScale, largestScaleThatFits());
}

void Editor::fitToScreen()
{
    if (const auto room = currentRoom())
    {
        const auto shown = largestFittingScale (chosenScale, *room);
        if (! juce::approximatelyEqual (shown, displayScale))
            showScale (shown);
    }
    placeWindowOnScreen();
}

void Editor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();

    // Fitted once the window around it has taken its size (the wrapper sizes it after adding it).
    auto* window = getTopLevelComponent();
    if (window == fittedWindow.getComponent() || window->getPeer() == nullptr)
        return;

    fittedWindow = window;
    windowSize = std::make_unique<desktop::FixedWindowSize> (*window, [this] { return windowSizeAroundEditor(); });
    windowHeldAfterFirstPaint = false;
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Editor> (this)]
    {
        if (safeThis == nullptr)
            return;
        safeThis->fitToScreen();
        if (safeThis->windowSize != nullptr)
            safeThis->windowSize->hold();
    });
}

std::optional<WindowRoom> Editor::currentRoom() const
{
    return windowRoom != nullptr ? windowRoom() : std::nullopt;
}

float Editor::largestScaleThatFits() const
{
    const auto room = currentRoom();
    return room.has_value() ? largestFittingScale (displayScaleSteps.back(), *room) : displayScaleSteps.back();
}

namespace
{
/** The window manager's frame around a window on the desktop (none when it has none, or not yet known). */
juce::BorderSize<int> nativeFrame (juce::ComponentPeer& peer)
{
    const auto frame = peer.getFrameSizeIfPresent();
    return frame ? *frame : juce::BorderSize<int>();
}
} // namespace

std::optional<WindowRoom> Editor::roomOnScreen() const
{
    auto* window = getTopLevelComponent();
    auto* peer = window->getPeer();
    if (peer == nullptr)
        return std::nullopt;

    const auto outer = nativeFrame (*peer).addedTo (window->getScreenBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer);
    if (display == nullptr)
        return std::nullopt;

    // What the window adds around the editor: its title bar and border, the window manager's frame.
    const auto chromeWidth = juce::jmax (0, outer.getWidth() - getWidth());
    const auto chromeHeight = juce::jmax (0, outer.getHeight() - getHeight());
    return WindowRoom { display->userArea.getWidth() - chromeWidth, display->userArea.getHeight() - chromeHeight };
}

void Editor::placeWindowOnScreen()
{
    auto* window = getTopLevelComponent();
    auto* peer = window->getPeer();
    if (peer == nullptr)
        return;

    const auto frame = nativeFrame (*peer);
    const auto outer = frame.addedTo (window->getScreenBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer);
    if (display == nullptr || display->userArea.contains (outer))
        return;

    // Moved onto the screen; a window larger than it keeps its top-left corner (the title bar) on it.
    const auto area = display->userArea;
    const auto x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - outer.getWidth()), outer.getX());
    const auto y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - outer.getHeight()), outer.getY());
    window->setTopLeftPosition (x + frame.getLeft(), y + frame.getTop());
}

juce::Point<int> Editor::windowSizeAroundEditor() const
{
    auto* window = getTopLevelComponent();
    const auto area = window->getLocalArea (this, getLocalBounds());

    // The window's border beyond the editor; its title bar and anything else above or left of the editor
    // are in the editor's place in the window.
    juce::BorderSize<int> border;
    if (auto* framed = dynamic_cast<juce::ResizableWindow*> (window))
        border = framed->getContentComponentBorder();
    return { area.getRight() + border.getRight(), area.getBottom() + border.getBottom() };
}

void Editor::storeDisplayScale()
{
    if (settingsFile == nullptr)
        return;

    settingsFile->setValue (displayScaleKey.toString(), (double) displayScale);
    settingsFile->saveIfNeeded();
}

void Editor::applyScaleTransform()
{
    content.setBounds (0, 0, canvasWidth, canvasHeight);
    content.setTransform (juce::AffineTransform::scale (displayScale));
}

//==============================================================================
void Editor::setView (int mode)
{
    mode = juce::jlimit ((int) canvas, (int) matrix, mode);

    canvasView->setVisible (mode != browse);
    browseView->setVisible (mode == browse);
    settingsPanel.setVisible (mode == settings);
    matrixSlideOut.setVisible (mode == matrix);

    if (mode == settings)
    {
        settingsPanel.toFront (false);
        settingsPanel.updateScaleButtons (displayScale, largestScaleThatFits());
        footer.setVisible (true);
        settingsPanel.grabKeyboardFocus();
    }
    else if (mode == matrix)
    {
        matrixSlideOut.toFront (false);
        footer.setVisible (true);
        matrixSlideOut.grabKeyboardFocus();
    }
    else
    {
        footer.setVisible (mode == canvas);
        if (mode == browse)
            browseView->grabKeyboardFocus();
        else if (isShowing())
            grabKeyboardFocus();
    }

    viewMode = mode;
    settingsPanel.setBounds (740, 72, 360, 568);
    if (notice.isVisible())
        notice.toFront (false);
    repaint();
}

bool Editor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown()
        && ! mods.isAltDown() && viewMode != canvas)
    {
        setView (canvas);
        return true;
    }

    if (! mods.isCommandDown())
        return false;

    const auto character = key.getTextCharacter();
    const auto code = key.getKeyCode();
    const auto is = [&] (juce::juce_wchar c) { return character == c || code == (int) c; };

    if (is ('+') || is ('='))
    {
        for (size_t i = 0; i + 1 < displayScaleSteps.size(); ++i)
        {
            if (juce::approximatelyEqual (displayScale, displayScaleSteps[i]))
            {
                setScale (displayScaleSteps[i + 1]);
                break;
            }
        }
        return true;
    }

    if (is ('-') || is ('_'))
    {
        for (size_t i = displayScaleSteps.size() - 1; i > 0; --i)
        {
            if (juce::approximatelyEqual (displayScale, displayScaleSteps[i]))
            {
                setScale (displayScaleSteps[i - 1]);
                break;
            }
        }
        return true;
    }

    if (is ('0'))
    {
        setScale (1.0f);
        return true;
    }

    return false;
}

void Editor::timerCallback()
{
    footer.setSampleRate (processor.getSampleRate());
    footer.setVoiceCount (1);
    footer.setCpuLoad (processor.cpuLoadPercent.load());

    // The identity comes by identityChanged; this look catches a host's change on another thread.
    followProcessorIdentity();

    // The load only moves while a note sounds: at rest the window wakes rarely.
    const int interval = processor.currentNote.load() >= 0 ? footerTickMs : restingFooterTickMs;
    if (getTimerInterval() != interval)
        startTimer (interval);
}

void Editor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    followProcessorIdentity();
}

void Editor::globalFocusChanged (juce::Component* focused)
{
    // When the window gains the focus it lands on the frame around the editor (as at start-up), where
    // the shortcuts would go nowhere: the editor takes it. Never from a control inside itself.
    if (focused != nullptr && focused != this && focused->isParentOf (this))
        grabKeyboardFocus();
}

void Editor::followProcessorIdentity()
{
    // The identity also changes outside the editor's own actions: a restored state, an audition
    // undone, the host. Comparing costs a lock and two short strings every tick.
    const bool dirty = processor.presetDirty.load();
    const auto name = processor.getPresetName();
    const auto source = processor.getPresetSource();

    if (dirty == lastDirty && name == lastPresetName && source == lastPresetSource)
        return;

    if (source != lastPresetSource && source.startsWith (factoryPrefix))
        selectPresetById (source.substring (factoryPrefix.length()));

    refreshPresetHeader();
}

//==============================================================================
void Editor::refreshPresetHeader()
{
    const int count = catalogue.totalPresetCount();
    header.setPresetInfo (currentPresetIndex, juce::jmax (count, 1));

    lastDirty = processor.presetDirty.load();
    lastPresetName = processor.getPresetName();
    lastPresetSource = processor.getPresetSource();

    auto name = lastPresetName;
    if (name.isEmpty())
    {
        const auto entries = catalogue.allPresets();
        if (currentPresetIndex >= 1 && currentPresetIndex <= (int) entries.size())
            name = entries[(size_t) currentPresetIndex - 1]->displayName;
    }

    if (lastDirty && name.isNotEmpty())
        name << " *";

    header.setPresetName (name);
}

void Editor::stepToPreset (int target)
{
    const auto entries = catalogue.allPresets();
    if (entries.empty())
        return;

    const int n = target <= 0 ? 1 : juce::jmin (target, (int) entries.size());
    const auto& entry = *entries[(size_t) n - 1];

    if (entry.available)
    {
        // A preset that cannot be read leaves sound, identity and header as they were.
        auto xml = presets::Catalogue::loadPresetXml (entry.xml);
        if (xml == nullptr)
            return;

        processor.replaceStateFromXml (*xml);
        currentPresetIndex = n;
        processor.setPresetIdentity (entry.displayName, factoryPrefix + entry.xml);
    }
    else
    {
        currentPresetIndex = n;
        processor.setPresetIdentity ({}, {});
    }

    refreshPresetHeader();
}

void Editor::selectPresetById (const juce::String& xmlFileName)
{
    const auto entries = catalogue.allPresets();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (entries[i]->xml == xmlFileName)
        {
            currentPresetIndex = (int) i + 1;
            return;
        }
    }
}

juce::String Editor::presetDisplayNameForId (const juce::String& xmlFileName) const
{
    for (const auto* entry : catalogue.allPresets())
        if (entry->xml == xmlFileName)
            return entry->displayName;
    return {};
}

void Editor::onBrowserPresetLoaded (const juce::String& xmlFileName)
{
    selectPresetById (xmlFileName);
    processor.setPresetIdentity (presetDisplayNameForId (xmlFileName), factoryPrefix + xmlFileName);
    refreshPresetHeader();
}

void Editor::showNotice (const juce::String& message)
{
    notice.show (message);
    const auto height = juce::jlimit (noticeArea.getHeight(), noticeArea.getBottom() - noticeHighestTop,
                                      notice.heightFor (noticeArea.getWidth()));
    notice.setBounds (noticeArea.withTop (noticeArea.getBottom() - height));
}
} // namespace vorrels::ui

// The preset-file workflow of the editor: rename, save, save as with its name dialog, the question
// before replacing a file, load from a chosen file and revealing the User folder.
#include "ui/editor/Editor.h"

#include "desktop/Dialogs.h"
#include "desktop/RevealFolder.h"
#include "desktop/TextFieldInput.h"
#include "files/UserFiles.h"
#include "files/Utf8Text.h"
#include "files/XmlText.h"
#include "presets/UserPresetFiles.h"
#include "ui/theme/AlertLayout.h"

namespace vorrels::ui
{
namespace
{
// The preset source of a sound loaded from or saved to a file (the factory prefix is in Editor.cpp).
const juce::String userPrefix ("user:");

/** The preset source of a user preset file: its path as shown (escaped), which the saved state can hold
    whatever the path's bytes, and which names one path only. */
juce::String userSourceOf (const juce::File& file) { return userPrefix + files::shownPath (file); }

// The preset folder may carry bytes that are not UTF-8 (a home named in Latin-1): it is reached through
// our own file code, which asks the kernel for its exact bytes, never through juce::File's own calls.
using Kind = files::RealPath::Kind;

bool isFolder (const juce::File& folder) { return files::resolvePath (folder).kind == Kind::folder; }

/** The deepest folder on the way to folder that JUCE's file dialog can open: it takes every name as
    UTF-8 text, so a folder whose path is not cannot be shown in it. */
juce::File nearestFolderTheDialogCanOpen (juce::File folder)
{
    while (! files::isUtf8Path (folder) && folder.getParentDirectory() != folder)
        folder = folder.getParentDirectory();
    return folder;
}
} // namespace

void Editor::renamePreset (const juce::String& newName)
{
    processor.setPresetName (newName);
    refreshPresetHeader();
}

void Editor::saveCurrentPreset (bool saveAs)
{
    const auto folder = presets::userPresetFolder();
    if (! isFolder (folder))
        files::createFolder (folder);

    auto name = processor.getPresetName();
    if (name.isEmpty())
        name = "untitled";

    if (! saveAs)
    {
        // Two names may map to one file ("Big/Bass: 2" and "Big:Bass/ 2"): never replace another
        // preset silently.
        const auto target = folder.getChildFile (presets::sanitisePresetFileName (name) + ".xml");

        if (files::resolvePath (target).isRegularFile() && ! isResaveOf (target, name))
        {
            confirmReplace (files::shownName (target.getFileName()),
                            [safeThis = juce::Component::SafePointer<Editor> (this), folder, name]
                            {
                                if (safeThis != nullptr)
                                    safeThis->writeUserPreset (folder, name);
                            });
            return;
        }

        writeUserPreset (folder, name);
        return;
    }

    // Tied to the scaled content: drawn at the editor's scale, centred on it.
    saveAsDialog = std::make_unique<juce::AlertWindow> ("Save preset", "Name your preset",
                                                        juce::MessageBoxIconType::NoIcon, &content);
    saveAsDialog->setLookAndFeel (&lookAndFeel);
    saveAsDialog->addTextEditor ("name", files::validUtf8 (name), "Preset name:", false);
    if (auto* field = saveAsDialog->getTextEditor ("name"))
        desktop::guardTextField (*field, VorrelsAudioProcessor::maximumNameLength); // what a saved name reads back
    saveAsDialog->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    saveAsDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    auto* dialog = saveAsDialog.get();
    theme::AlertLayout::fit (*dialog, &content);
    desktop::Dialogs::belongToWindowOf (*dialog, this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create (
                                       [safeThis = juce::Component::SafePointer<Editor> (this), dialog, folder] (int result)
                                       {
                                           if (safeThis != nullptr)
                                               safeThis->onSavePresetDialogResult (result, dialog, folder);
                                       }),
                             false);
    desktop::Dialogs::keepKeysIn (*dialog, *dialog->getTextEditor ("name"));
}

bool Editor::isResaveOf (const juce::File& target, const juce::String& name) const
{
    if (processor.getPresetSource() != userSourceOf (target))
        return false;

    const auto stored = presets::readPresetFile (target);
    return stored != nullptr && presets::presetNameForFile (*stored, target) == name;
}

void Editor::onSavePresetDialogResult (int result, juce::AlertWindow* dialog, const juce::File& folder)
{
    if (dialog != saveAsDialog.get())
        return;

    juce::String name;
    if (auto* editor = dialog->getTextEditor ("name"))
        name = editor->getText();

    releaseDialogLater (saveAsDialog, dialog);

    if (result == 1)
        saveAsNamed (name, folder);
}

void Editor::saveAsNamed (const juce::String& typedName, const juce::File& folder)
{
    // One line that reads back, held to the length that reads back from the file (a pasted name may
    // hold controls and be longer).
    const auto name = files::storableName (typedName).trim()
                          .substring (0, VorrelsAudioProcessor::maximumNameLength).trimEnd();
    if (name.isEmpty())
        return;

    const auto target = folder.getChildFile (presets::sanitisePresetFileName (name) + ".xml");
    // Asked only where something stands: a name that cannot be reached goes to the save, which says why.
    if (const auto kind = files::resolvePath (target).kind; kind == Kind::missing || kind == Kind::unresolvable)
    {
        writeUserPreset (folder, name);
        return;
    }

    // Another name may map to the same file: never replace one silently.
    confirmReplace (files::shownName (target.getFileName()),
                    [safeThis = juce::Component::SafePointer<Editor> (this), folder, name]
                    {
                        if (safeThis != nullptr)
                            safeThis->writeUserPreset (folder, name);
                    });
}

void Editor::askBeforeReplacing (const juce::String& fileName, std::function<void()> replace)
{
    replaceDialog = std::make_unique<juce::AlertWindow> (
        "Replace preset", "A preset file named \"" + fileName + "\" already exists. Replace it?",
        juce::MessageBoxIconType::NoIcon, &content);
    replaceDialog->setLookAndFeel (&lookAndFeel);
    replaceDialog->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    replaceDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    auto* dialog = replaceDialog.get();
    theme::AlertLayout::fit (*dialog, &content);
    desktop::Dialogs::belongToWindowOf (*dialog, this);
    dialog->enterModalState (true, juce::ModalCallbackFunction::create (
                                       [safeThis = juce::Component::SafePointer<Editor> (this), dialog,
                                        replace = std::move (replace)] (int answer)
                                       {
                                           if (safeThis == nullptr || safeThis->replaceDialog.get() != dialog)
                                               return;
                                           if (answer == 1)
                                               replace();
                                           safeThis->releaseDialogLater (safeThis->replaceDialog, dialog);
                                       }),
                             false);
}

bool Editor::writeUserPreset (const juce::File& folder, const juce::String& name)
{
    const auto target = folder.getChildFile (presets::sanitisePresetFileName (name) + ".xml");

    auto xml = processor.copyStateAsXml();
    if (xml == nullptr)
    {
        showNotice ("Could not save \"" + files::shownName (target.getFileName()) + "\": the sound could not be copied.");
        return false;
    }

    xml->setAttribute ("displayName", name);
    if (const auto written = presets::writePresetFile (*xml, target); written.failed())
    {
        showNotice (written.getErrorMessage());
        return false; // the sound stays marked unsaved
    }

    processor.setPresetIdentity (name, userSourceOf (target));
    refreshPresetHeader();
    return true;
}

void Editor::loadPresetFromFile()
{
    const auto folder = presets::userPresetFolder();
    if (! isFolder (folder))
        files::createFolder (folder);

    // The dialog is JUCE's: it cannot open a folder whose path is not UTF-8, so it starts where it can,
    // and the user is told why.
    const auto start = nearestFolderTheDialogCanOpen (folder);
    if (start != folder)
        showNotice ("The file dialog cannot open the preset folder " + files::shownPath (folder)
                    + ": its path is not UTF-8, and the dialog takes names as UTF-8 text only. It opens at "
                    + files::shownPath (start) + " instead.");

    desktop::Dialogs::chooseFile ("Load Vorrels preset", juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         start, "*.xml", content,
                         [safeThis = juce::Component::SafePointer<Editor> (this)] (const juce::File& file)
                         {
                             if (safeThis != nullptr)
                                 safeThis->loadPresetFile (file);
                         });
}

bool Editor::loadPresetFile (const juce::File& file)
{
    juce::String problem;
    auto xml = presets::readPresetFile (file, &problem);
    if (xml == nullptr)
    {
        showNotice (problem);
        return false;
    }

    processor.replaceStateFromXml (*xml);
    processor.setPresetIdentity (presets::presetNameForFile (*xml, file), userSourceOf (file));
    refreshPresetHeader();
    return true;
}

void Editor::revealUserPresetFolder()
{
    const auto folder = presets::userPresetFolder();
    desktop::revealFolder (folder, [safe = juce::Component::SafePointer<Editor> (this), folder] (const juce::Result& result)
    {
        if (safe != nullptr)
            safe->showNotice ("Could not open the folder " + files::shownPath (folder) + ": " + result.getErrorMessage());
    });
}
} // namespace vorrels::ui

#include "core/SettingsFile.h"

#include "core/SafeFileWrite.h"
#include "core/SafeXml.h"

namespace vorrels::core
{
namespace
{
/** The base class must never write (its write can cut the file); this class writes instead. */
juce::PropertiesFile::Options withoutOwnSaving (juce::PropertiesFile::Options options)
{
    options.doNotSave = true;
    return options;
}

/** A file the next start would refuse as too large is never written over a good one. JUCE's writer
    turns each character outside ASCII into a reference, so the text can outgrow what it was read from. */
juce::Result writeIfReadable (const juce::File& file, const juce::String& text)
{
    if (text.getNumBytesAsUTF8() > settingsFileLimits().maxBytes)
        return juce::Result::fail ("The settings have grown larger than Vorrels can read back, so they are not "
                                   "written over the file.");

    return replaceFileSafely (file, text);
}
} // namespace

SettingsFile::SettingsFile (const Options& fileOptions)
    : SettingsFile (fileOptions.getDefaultFile(), fileOptions)
{
}

SettingsFile::SettingsFile (const juce::File& settingsFile, const Options& fileOptions)
    : SettingsFile (prepareSettingsFile (settingsFile), fileOptions)
{
}

SettingsFile::SettingsFile (SettingsFileCheck checked, const Options& fileOptions)
    // The base class is given no file: it never parses one. The properties come from the tree our
    // reader built (see prepareSettingsFile, where the rule for JUCE's parser is enforced).
    : juce::PropertiesFile (juce::File(), withoutOwnSaving (fileOptions)),
      check (std::move (checked)),
      millisecondsBeforeSaving (fileOptions.doNotSave ? -1 : fileOptions.millisecondsBeforeSaving)
{
    {
        const juce::ScopedLock sl (getLock());
        getAllProperties().addArray (check.properties);
    }
    saveTimer.callback = [this] { saveIfNeeded(); };
}

SettingsFile::~SettingsFile()
{
    saveTimer.stopTimer();
    onSaveFailed = nullptr; // nobody left to tell
    saveIfNeeded();
}

bool SettingsFile::saveIfNeeded()
{
    return ! needsToBeSaved() || save();
}

bool SettingsFile::save()
{
    return saveNow().wasOk();
}

juce::Result SettingsFile::saveNow()
{
    saveTimer.stopTimer();

    auto result = juce::Result::ok();

    if (millisecondsBeforeSaving < 0)
        result = juce::Result::fail ("Saving the settings is switched off.");
    else if (check.outcome == SettingsFileCheck::Outcome::unreadable)
        result = juce::Result::fail ("The settings file could not be read safely or moved aside, so it is left alone.");
    else if (check.outcome == SettingsFileCheck::Outcome::folderInPlace)
        result = juce::Result::fail ("There is a folder where the settings file should be.");
    else if (check.outcome == SettingsFileCheck::Outcome::restoreFailed)
        result = juce::Result::fail ("The last good copy of the settings waits to be put back at the next start, "
                                     "so these settings are not saved over it.");
    else if (! check.file.getParentDirectory().createDirectory())
        result = juce::Result::fail ("The folder " + check.file.getParentDirectory().getFullPathName()
                                     + " could not be created.");
    else
        result = writeIfReadable (check.file, toXmlText());

    // Where the start-up check switched saving off, the user has been told already.
    if (result.wasOk())
        setNeedsToBeSaved (false);
    else if (lastSave.wasOk() && onSaveFailed != nullptr && check.allowsSaving())
        onSaveFailed (result);

    lastSave = result;
    return result;
}

juce::String SettingsFile::toXmlText()
{
    const juce::ScopedLock sl (getLock());
    return settingsDocumentText (getAllProperties());
}

juce::Result SettingsFile::keepAsLastGoodCopy()
{
    return core::keepAsLastGoodCopy (check);
}

void SettingsFile::propertyChanged()
{
    sendChangeMessage();
    setNeedsToBeSaved (true);

    if (millisecondsBeforeSaving > 0)
        saveTimer.startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        saveIfNeeded();
}
} // namespace vorrels::core

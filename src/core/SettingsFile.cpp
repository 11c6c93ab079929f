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

/** A file that failed the check and could not be moved aside is never opened. */
juce::File fileToOpen (const SettingsFileCheck& check)
{
    return check.outcome == SettingsFileCheck::Outcome::unreadable ? juce::File() : check.file;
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
    : juce::PropertiesFile (fileToOpen (checked), withoutOwnSaving (fileOptions)),
      check (std::move (checked)),
      millisecondsBeforeSaving (fileOptions.doNotSave ? -1 : fileOptions.millisecondsBeforeSaving)
{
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
    else if (! check.file.getParentDirectory().createDirectory())
        result = juce::Result::fail ("The folder " + check.file.getParentDirectory().getFullPathName()
                                     + " could not be created.");
    else
        result = replaceFileSafely (check.file, toXmlText());

    if (result.wasOk())
        setNeedsToBeSaved (false);
    else if (lastSave.wasOk() && onSaveFailed != nullptr)
        onSaveFailed (result);

    lastSave = result;
    return result;
}

juce::String SettingsFile::toXmlText()
{
    juce::XmlElement doc ("PROPERTIES");

    const juce::ScopedLock sl (getLock());
    const auto& keys = getAllProperties().getAllKeys();
    const auto& values = getAllProperties().getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", keys[i]);

        // A value that is XML is stored as such (as PropertiesFile does), when it passes the gate.
        std::unique_ptr<juce::XmlElement> child;
        if (values[i].trimStart().startsWithChar ('<'))
        {
            const auto utf8 = values[i].toStdString();
            child = parseXmlSafely (utf8.data(), utf8.size(), settingsFileLimits());
        }

        if (child != nullptr)
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", values[i]);
    }

    return doc.toString();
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

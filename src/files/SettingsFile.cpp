#include "files/SettingsFile.h"

#include "files/BoundedFileRead.h"
#include "files/SafeXml.h"
#include "files/UserFiles.h"

#include <algorithm>
#include <map>
#include <optional>

namespace vorrels::files
{
namespace
{
/** The base class must never write (its write can cut the file); this class writes instead. */
juce::PropertiesFile::Options withoutOwnSaving (juce::PropertiesFile::Options options)
{
    options.doNotSave = true;
    return options;
}

/** What stands on disk when a save begins. */
struct OnDisk
{
    /** The settings another copy of the application saved since this one read the file; nothing when
        there is no usable file. */
    std::optional<juce::StringPairArray> properties;
    /** Set when a regular file stands there that the start-up check would refuse: the word its aside
        name takes ("damaged", or "unreadable" when only its permissions keep it from being read). */
    juce::String refusedAs;
    /** The bytes of a usable file, and the keys it holds that its properties leave out. */
    juce::MemoryBlock bytes;
    juce::StringArray leftOut;
};

OnDisk readOnDisk (const RealPath& path)
{
    OnDisk onDisk;
    if (! path.isRegularFile())
        return onDisk;

    juce::MemoryBlock bytes;
    switch (readResolvedFile (path, settingsFileLimits().maxBytes, bytes))
    {
        case FileReadOutcome::read:
            break;
        case FileReadOutcome::notAFile:
            return onDisk; // replaceFileSafely refuses it with its reason
        case FileReadOutcome::unreadable:
            onDisk.refusedAs = "unreadable";
            return onDisk;
        case FileReadOutcome::tooLarge:
            onDisk.refusedAs = "damaged";
            return onDisk;
    }

    auto document = readSettingsDocument (bytes.getData(), bytes.getSize());
    if (document.problem.isNotEmpty())
    {
        onDisk.refusedAs = "damaged";
        return onDisk;
    }

    onDisk.properties = std::move (document.properties);
    onDisk.leftOut = std::move (document.leftOut);
    onDisk.bytes = std::move (bytes);
    return onDisk;
}

/** The file the options name, as PropertiesFile names it on Linux, but with the home folder's own bytes:
    JUCE's reading of HOME mangles a name that is not UTF-8. */
juce::File defaultFileOf (const juce::PropertiesFile::Options& options)
{
   #if JUCE_LINUX || JUCE_BSD
    if (! options.commonToAllUsers && options.folderName.startsWith ("~/") && ! options.filenameSuffix.startsWithChar ('.'))
        return homeFolder().getChildFile (options.folderName.substring (2))
                           .getChildFile (options.applicationName + "." + options.filenameSuffix);
   #endif
    return options.getDefaultFile();
}

std::map<juce::String, juce::String> asMap (const juce::StringPairArray& properties)
{
    std::map<juce::String, juce::String> map;
    for (int i = 0; i < properties.size(); ++i)
        map[properties.getAllKeys()[i]] = properties.getAllValues()[i];
    return map;
}
} // namespace

SettingsFile::SettingsFile (const Options& fileOptions)
    : SettingsFile (defaultFileOf (fileOptions), fileOptions)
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
        getAllProperties() = check.properties; // a copy: adding key by key would cost the square of their number
    }
    baseline = asMap (check.properties);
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
    else if (! check.allowsSaving())
        result = juce::Result::fail (check.whySavingIsOff());
    else
        result = writeMerged();

    // Where the start-up check switched saving off, the user has been told already.
    if (result.wasOk())
        setNeedsToBeSaved (false);
    else if (lastSave.wasOk() && onSaveFailed != nullptr && check.allowsSaving())
        onSaveFailed (result);

    lastSave = result;
    return result;
}

juce::Result SettingsFile::writeMerged()
{
    // Two copies of the application take turns: each reads the file again under the lock and writes back
    // only what it changed itself since it last read or wrote it.
    auto path = resolvePath (check.file);
    if (path.kind == RealPath::Kind::missing && path.folder == nullptr)
    {
        // A first save makes the folder, as PropertiesFile does; never at the end of a link.
        if (const auto made = createFolder (path.real.getParentDirectory()); made.failed())
            return juce::Result::fail ("The folder " + shownPath (path.real.getParentDirectory())
                                       + " could not be made: " + made.getErrorMessage().toLowerCase() + ".");
        path = resolvePath (check.file);
    }

    const ScopedFolderLock folderLock (path);
    if (folderLock.timedOut())
        return juce::Result::fail ("Could not save \"" + shownName (check.file.getFileName()) + "\": the folder "
                                   + shownPath (path.real.getParentDirectory()) + " stayed locked for "
                                   + juce::String (ScopedFolderLock::maximumWaitMilliseconds / 1000) + " seconds.");

    // What another copy renamed into place while this one waited is what is read and acted on.
    path = resolvePath (check.file);

    // Changed on disk meanwhile into a file a start would refuse (a hand edit with a typo): kept aside as
    // a start keeps it, never written over.
    auto onDisk = readOnDisk (path);
    juce::File keptAs;
    if (onDisk.refusedAs.isNotEmpty())
    {
        if (const auto moved = moveAside (path, onDisk.refusedAs, keptAs); moved.failed())
            return juce::Result::fail ("Could not save \"" + shownName (check.file.getFileName()) + "\": the file on disk was changed "
                                       "into one Vorrels cannot read, and it could not be kept aside (" + moved.getErrorMessage()
                                       + ").");
        path = resolvePath (check.file);
    }

    std::map<juce::String, juce::String> merged;
    {
        const juce::ScopedLock sl (getLock());
        const auto& ours = getAllProperties();
        const auto& others = onDisk.properties;
        merged = others.has_value() ? asMap (*others) : asMap (ours);

        if (others.has_value())
        {
            std::map<juce::String, bool> present;
            for (int i = 0; i < ours.size(); ++i)
            {
                const auto& key = ours.getAllKeys()[i];
                const auto& value = ours.getAllValues()[i];
                present[key] = true;
                const auto before = baseline.find (key);
                const auto started = startValues.find (key);
                const bool changed = before != baseline.end() ? before->second != value
                                                              : started == startValues.end() || started->second != value;
                if (changed)
                    merged[key] = value;
            }
            for (const auto& [key, value] : baseline)
                if (present.count (key) == 0)
                    merged.erase (key);
        }
    }

    juce::StringPairArray toWrite (false);
    toWrite.addMap (merged);

    // What cannot be written back costs only itself, and what is foreign goes before what is ours: the
    // user's own settings are saved even beside a file at its limits.
    WritableSettings fitted;
    if (const auto fits = fitSettingsForWriting (toWrite, fitted); fits.failed())
        return fits;

    // The file as it was is kept first when this save leaves out something it held.
    juce::File original;
    const bool dropsFromDisk = ! onDisk.leftOut.isEmpty()
                               || std::any_of (fitted.leftOut.begin(), fitted.leftOut.end(), [&onDisk] (const juce::String& key)
                                               { return onDisk.properties.has_value() && onDisk.properties->containsKey (key); });
    if (dropsFromDisk)
        if (const auto kept = keepCopyAside (path, "original", onDisk.bytes, original); kept.failed())
            return juce::Result::fail ("Could not save \"" + shownName (check.file.getFileName()) + "\": some of what it holds cannot be "
                                       "written back, and the file as it was could not be kept aside first ("
                                       + kept.getErrorMessage() + ").");

    if (const auto written = replaceFileSafely (check.file, fitted.bytes.getData(), fitted.bytes.getSize()); written.failed())
        return written;

    // What the file holds now is what this copy goes on from; the wrapper's keys are not told of the change.
    if (keptAs != juce::File() && onKeptAside != nullptr)
        onKeptAside (keptAs);

    auto leftOut = fitted.leftOut;
    leftOut.mergeArray (onDisk.leftOut);
    if (! leftOut.isEmpty() && onLeftOut != nullptr)
        onLeftOut (leftOut, original);

    baseline = asMap (fitted.properties);
    const juce::ScopedLock sl (getLock());
    getAllProperties() = fitted.properties;
    return juce::Result::ok();
}

juce::String SettingsFile::toXmlText()
{
    const juce::ScopedLock sl (getLock());
    return settingsDocumentText (getAllProperties());
}

void SettingsFile::startedWith (const juce::String& key, const juce::String& value)
{
    startValues[key] = value;
}

juce::Result SettingsFile::keepAsLastGoodCopy()
{
    return files::keepAsLastGoodCopy (check);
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
} // namespace vorrels::files

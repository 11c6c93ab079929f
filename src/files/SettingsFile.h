#pragma once

#include "files/SettingsFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>

namespace vorrels::files
{
/**
    The per-user settings file, shared by the standalone wrapper, the editor and the browser.

    A juce::PropertiesFile whose file is checked before it is opened (prepareSettingsFile) and whose
    properties come from our XML reader's tree (the base class never parses the file), and whose saves
    never replace a good file with a cut one: PropertiesFile::save writes through XmlElement::writeTo, which
    ignores a partial write; here the same document goes through replaceFileSafely. The wrapper's saves come
    through here too, since they start from propertyChanged.

    Save through this class: PropertiesFile's own save() and saveIfNeeded() are hidden here, and when
    reached through a base reference they write nothing. Message thread only.
*/
class SettingsFile : public juce::PropertiesFile
{
public:
    /** Checks and opens the file the options name. */
    explicit SettingsFile (const Options& options);
    /** Checks and opens the given file. */
    SettingsFile (const juce::File& file, const Options& options);
    /** Saves what is unsaved. */
    ~SettingsFile() override;

    /** Writes the properties when something changed since the last good save. False when the write
        failed: the file on disk is then as it was. */
    bool saveIfNeeded();
    /** Writes the properties now; false on failure, with the file on disk as it was. */
    bool save();
    /** save(), with the reason of a failure as a sentence fit for the user. */
    juce::Result saveNow();

    /** What the check before opening found. */
    const SettingsFileCheck& startupCheck() const noexcept { return check; }
    /** The file written, even when the check kept it from being opened. (The base class's getFile() is
        empty: it is given no file, so that it never parses one.) */
    const juce::File& target() const noexcept { return check.file; }
    /** The result of the latest save attempt. */
    const juce::Result& lastSaveResult() const noexcept { return lastSave; }

    /** Called when a save fails after the previous one succeeded (not again for the same run of
        failures), so that the user hears of it once. */
    std::function<void (const juce::Result&)> onSaveFailed;

    /** Called after a save that found the file on disk changed (by hand, say) into one a start would
        refuse, and kept it aside under this name before writing over its place, so that the user hears of
        it. */
    std::function<void (const juce::File&)> onKeptAside;

    /** Called after a save that left out keys it could not write back (see fitSettingsForWriting), with
        those keys and the copy of the file as it was kept first (none when the file did not hold them),
        so that the user hears of it (leftOutMessage). */
    std::function<void (const juce::StringArray& leftOut, const juce::File& original)> onLeftOut;

    /** Records value as what this copy started with under key, writing nothing. The wrapper writes some
        keys at every quit whether or not they changed (the sound); where the file this copy read held no
        such key, a save could not tell the value it started with from a change, and would write it over
        what another copy saved there meanwhile. A save now writes key only once its value differs from
        this one (or from the one last read or written). */
    void startedWith (const juce::String& key, const juce::String& value);

    /** Makes the file this run started with the last good copy (see prepareSettingsFile): call once the
        application has started on it. */
    juce::Result keepAsLastGoodCopy();

    /** The document as PropertiesFile writes it: "PROPERTIES" with a "VALUE" per key ("name", and "val" or,
        when the value is XML, that XML as its child). */
    juce::String toXmlText();

protected:
    void propertyChanged() override;

private:
    SettingsFile (SettingsFileCheck, const Options&);

    struct SaveTimer : juce::Timer
    {
        std::function<void()> callback;
        void timerCallback() override
        {
            stopTimer();
            callback();
        }
    };

    /** Reads the file again under a lock shared with other copies, applies what this copy changed since
        its baseline, and writes the result. */
    juce::Result writeMerged();

    SettingsFileCheck check;
    std::map<juce::String, juce::String> baseline; ///< the properties as last read from or written to the file
    std::map<juce::String, juce::String> startValues; ///< see startedWith
    int millisecondsBeforeSaving;
    juce::Result lastSave = juce::Result::ok();
    SaveTimer saveTimer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
} // namespace vorrels::files

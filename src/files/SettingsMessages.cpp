// What the user is told about the settings file: once, naming the real place and the real cause.
#include "files/SettingsFileCheck.h"

namespace vorrels::files
{
namespace
{
using Outcome = SettingsFileCheck::Outcome;

juce::String where (const RealPath& path)
{
    return path.describe();
}

// Empty when the last good copy raised no problem; otherwise a paragraph meant to be appended
// after the main message. It names where an unusable copy was moved. When nothing was moved, it
// names the copy's path only if the reason does not already contain that path, so the same path is
// not shown twice.
juce::String aboutBackup (const SettingsFileCheck& check)
{
    if (check.backupProblem.isEmpty())
        return {};

    auto text = juce::String ("\n\nThe last good copy of your settings could not be used either: ") + check.backupProblem + ".";
    const auto backup = shownPath (backupFileFor (check.file));
    if (check.backupMovedAside != juce::File())
        text << " It was kept as:\n" << shownPath (check.backupMovedAside);
    else if (! check.backupProblem.contains (backup))
        text << " It is:\n" << backup;
    return text;
}
/** A key left out, in the user's words: ours by what it is, another program's by its name. */
juce::String describeKey (const juce::String& key)
{
    // Matches are case-insensitive. A "fav_" key keeps what follows its four-character prefix, so
    // "fav_Bright" becomes the favourite mark of "Bright". windowX and windowY give the same
    // words, and leftOutMessage then shows them once. Any other key is shown in quotes as it
    // stands.
    if (key.equalsIgnoreCase ("audioSetup"))       return "the audio set-up (back to its default)";
    if (key.equalsIgnoreCase ("filterState"))      return "the sound";
    if (key.equalsIgnoreCase ("displayScale"))     return "the display scale";
    if (key.equalsIgnoreCase ("windowX") || key.equalsIgnoreCase ("windowY")) return "the window position";
    if (key.equalsIgnoreCase ("shouldMuteInput"))  return "the input muting";
    if (key.equalsIgnoreCase ("lastStateFile"))    return "the last state file";
    if (key.startsWithIgnoreCase ("fav_"))         return "the favourite mark of \"" + key.substring (4) + "\"";
    return "\"" + key + "\"";
}

/** Whether the user hears of keys left out: only where the file is written from what was kept. Where it
    is left as it is (read-only, blocked), nothing of it is lost. */
bool saysSomethingLeftOut (const SettingsFileCheck& check)
{
    // Only these three outcomes go on to write the file from the kept properties. In every other
    // outcome the file is left as it is, or nothing is saved, so nothing held in it is lost.
    return ! check.leftOut.isEmpty()
           && (check.outcome == Outcome::good || check.outcome == Outcome::restoredBackup
               || check.outcome == Outcome::restoredMissing);
}
} // namespace

// Keys are turned into words, and a repeated word is skipped. The first six distinct words are
// named, and any further ones are only counted. The list being searched by contains never holds
// more than six entries, so each look-up stays short however many keys were left out.
juce::String leftOutMessage (const juce::StringArray& leftOut, const juce::File& original)
{
    // A name or two, not a list of thousands (and never a look-up among thousands per key).
    constexpr int named = 6;
    juce::StringArray words;
    int others = 0;
    for (const auto& key : leftOut)
    {
        const auto word = describeKey (key);
        if (words.contains (word))
            continue;
        if (words.size() < named)
            words.add (word);
        else
            ++others;
    }

    juce::String list;
    // The first word has no separator, and the last takes " and " only when nothing was counted
    // beyond it. For example, A, B, C with 0 others gives "A, B and C", while 2 others gives "A,
    // B, C and 2 other settings".
    for (int i = 0; i < words.size(); ++i)
        list << (i == 0 ? "" : i == words.size() - 1 && others == 0 ? " and " : ", ") << words[i];
    if (others > 0)
        list << " and " << others << " other settings";

    auto text = "Vorrels could not write back everything its settings file held, so it left out " + list
                + ": a value nested too deeply to be written again as it is, or more than fits in a settings "
                  "file beside your own settings. Every other setting was kept.";
    // An empty File means no copy of the file was kept before the write, so no path is named.
    if (original != juce::File())
        text << "\n\nThe file as it was is kept as:\n" << shownPath (original);
    return text;
}

bool SettingsFileCheck::allowsSaving() const
{
    // Built on whySavingIsOff, so whether saving is allowed and the reason shown for it can never
    // disagree.
    return whySavingIsOff().isEmpty();
}

juce::String SettingsFileCheck::whySavingIsOff() const
{
    switch (outcome)
    {
        // These four outcomes leave the file free to be written, so they give no reason and saving
        // stays on.
        case Outcome::good:
        case Outcome::restoredBackup:
        case Outcome::restoredMissing:
        case Outcome::startedWithDefaults:
            return {};
        case Outcome::restoreFailed:
            return "The last good copy of the settings waits to be put back at the next start, so these settings "
                   "are not saved over it.";
        case Outcome::notAFile:
            return "There is " + path.kindName() + " where the settings file should be (" + shownPath (path.real)
                   + ").";
        case Outcome::unresolvable:
            return "The settings file " + shownPath (file) + " cannot be reached: " + problem + ".";
        case Outcome::readOnly:
            return "The settings file " + where (path) + " " + path.whyLeftAsItIs() + ".";
        case Outcome::discarded:
            return "The settings file leads to " + shownPath (path.real) + ", so nothing is kept.";
        case Outcome::unreadable:
            return "The settings file could not be read safely or moved aside, so it is left alone.";
    }
    // Reached only for a value outside the enumerators; it keeps saving on.
    return {};
}

juce::String SettingsFileCheck::userMessageTitle() const
{
    // The problem text is compared with cannotBeReadProblem(), which readAndCheck stores when only
    // the file's permissions kept it from being read.
    const bool cannotBeRead = problem == cannotBeReadProblem();

    switch (outcome)
    {
        case Outcome::good:
            if (backupProblem.isNotEmpty())
                return "Last good copy of the settings unusable";
            return saysSomethingLeftOut (*this) ? "Settings left out" : juce::String();
        case Outcome::discarded:       return {};
        case Outcome::restoredMissing: return "Settings restored";
        case Outcome::notAFile:        return "Settings file blocked";
        case Outcome::unresolvable:    return "Settings file cannot be reached";
        // A read-only outcome caused by permissions falls through to "cannot be read". Otherwise
        // path.isReadOnly() chooses between the read-only title and the another-user title.
        case Outcome::readOnly:
            if (cannotBeRead)
                break;
            return path.isReadOnly() ? "Settings file is read-only" : "Settings file belongs to another user";
        // An empty problem means the file was missing and the restore failed. A refused file
        // instead falls through to the damaged or cannot-be-read title.
        case Outcome::restoreFailed:
            if (problem.isEmpty())
                return "Settings not restored";
            break;
        case Outcome::restoredBackup:
        case Outcome::startedWithDefaults:
        case Outcome::unreadable:
            break;
    }

    return cannotBeRead ? "Settings file cannot be read" : "Settings file damaged";
}

juce::String SettingsFileCheck::userMessage() const
{
    auto text = storyMessage();
    // The left-out paragraph follows the story, with a blank line between them only when there is
    // a story.
    if (saysSomethingLeftOut (*this))
        text << (text.isEmpty() ? "" : "\n\n") << leftOutMessage (leftOut, original);
    return text;
}

juce::String SettingsFileCheck::storyMessage() const
{
    const bool cannotBeRead = problem == cannotBeReadProblem();
    // This opening is shared by several outcomes and already ends in a blank line.
    const auto why = "Vorrels could not read its settings file " + where (path) + " safely: " + problem + ".\n\n";
    const auto oldFile = juce::String (cannotBeRead ? "The file" : "The damaged file");
    // check.backup is set only when usableBackup accepted the copy, so this chooses between naming
    // that copy and naming defaults.
    const auto lastGoodOrDefaults = juce::String (backup != juce::File() ? "the last good copy of your settings"
                                                                          : "default settings");

    switch (outcome)
    {
        case Outcome::good:
            // A good outcome with a backup problem arises only when the file was missing:
            // restoreLastGoodCopy falls back to good there. A file that passed never looks for the
            // copy at all.
            if (backupProblem.isEmpty())
                return {};
            return "Vorrels found no settings file at " + shownPath (file)
                   + ", and started with default settings." + aboutBackup (*this);
        case Outcome::discarded:
            return {};
        case Outcome::restoredBackup:
            return why + "It started with the last good copy of your settings. " + oldFile + " was kept as:\n"
                   + shownPath (movedAside);
        case Outcome::restoredMissing:
            return "Vorrels did not find its settings file, so it put the last good copy of your settings "
                   "back in its place. That copy is kept as:\n"
                   + shownPath (backup);
        case Outcome::startedWithDefaults:
            return why + "It started with default settings. " + oldFile + " was kept as:\n"
                   + shownPath (movedAside) + aboutBackup (*this);
        case Outcome::restoreFailed:
        {
            // An empty problem means the file was missing rather than refused, so the damaged-file
            // opening is not used.
            auto text = problem.isEmpty() ? juce::String ("Vorrels did not find its settings file.\n\n") : why;
            text << "It started with default settings, but your settings are not lost: the last good copy "
                    "still exists, kept as:\n"
                 << shownPath (backup) << "\n\n"
                 << "Putting it in place failed. " << restoreFailure
                 << " Vorrels will not save these default settings, and the next start will try again.";
            // movedAside is set only when a refused file was moved before the restore failed.
            if (movedAside != juce::File())
                text << "\n\n" << oldFile << " was kept as:\n" << shownPath (movedAside);
            return text;
        }
        case Outcome::notAFile:
            return "There is " + path.kindName() + " where the settings file of Vorrels should be:\n"
                   + where (path) + "\n\nIt was left as it is. Vorrels started with " + lastGoodOrDefaults
                   + " and will not keep changes to them until the settings file can be a file." + aboutBackup (*this);
        case Outcome::unresolvable:
            return "Vorrels cannot reach its settings file " + shownPath (file) + ": " + problem
                   + ".\n\nNothing was written. It started with " + lastGoodOrDefaults
                   + " and will not keep changes to them." + aboutBackup (*this);
        case Outcome::readOnly:
            // There are three read-only cases. The file could not be read and cannot be written;
            // it failed for another reason; or it passed and is used, with its changes not kept.
            if (cannotBeRead && path.isReadOnly())
                return why + "Its owner cannot write to it either, so it was left where it is. Vorrels started with "
                       + lastGoodOrDefaults + " and will not keep changes to them." + aboutBackup (*this);
            if (problem.isNotEmpty())
                return why + "The file " + path.whyLeftAsItIs() + ", so it was left as it is. Vorrels started with "
                       + lastGoodOrDefaults + " and will not keep changes to them." + aboutBackup (*this);
            return "The settings file " + where (path) + " " + path.whyLeftAsItIs()
                   + ".\n\nVorrels started with the settings in it, but changes to them will not be kept.";
        // moveFailure holds the error from moveAside, so the user sees why the refused file is
        // still in its place.
        case Outcome::unreadable:
            return why + "It could not move the file aside either (" + moveFailure + "), so it started with "
                   + lastGoodOrDefaults + " and will not save them. The file is:\n" + where (path) + aboutBackup (*this);
    }
    return {};
}
} // namespace vorrels::files

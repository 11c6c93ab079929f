#include "core/SettingsFileCheck.h"

#include "core/BoundedFileRead.h"
#include "core/SafeFileWrite.h"
#include "core/SafeXml.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vorrels::core
{
namespace
{
constexpr juce::uint32 stateBlockMagic = 0x21324356; // "VC2!" little-endian: JUCE's binary XML block

juce::String describe (XmlRefusal refusal)
{
    switch (refusal)
    {
        case XmlRefusal::none:        return {};
        case XmlRefusal::tooLarge:    return "it is far larger (or holds far more escaped characters) than any settings file Vorrels writes";
        case XmlRefusal::badEncoding: return "it is not valid UTF-8 text, or it was cut off";
        case XmlRefusal::declaration: return "it holds a document type or entity declaration";
        case XmlRefusal::tooDeep:     return "it is nested far deeper than a settings file is";
        case XmlRefusal::malformed:   return "it is not a complete XML document";
        case XmlRefusal::unreadable:  return "it cannot be read";
    }
    return "it cannot be read";
}

/** The value a PropertiesFile makes of a VALUE element: its first child element as one line of XML,
    else its "val" attribute. */
juce::String storedValue (const juce::XmlElement& value)
{
    if (auto* child = value.getFirstChildElement())
        return child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return value.getStringAttribute ("val");
}

/** Number of characters MemoryBlock::fromBase64Encoding takes as six bits each: those from '+' to 'z'
    (it skips any other). */
size_t countBase64Digits (juce::String::CharPointerType text)
{
    size_t count = 0;
    for (auto c = text.getAndAdvance(); c != 0; c = text.getAndAdvance())
        if (c >= '+' && c <= 'z')
            ++count;
    return count;
}

/** JUCE's MemoryBlock::fromBase64Encoding allocates whatever size precedes the '.', negative sizes
    included: only our own writer's form ("<decimal size>.<digits>") with a size the digits can fill
    may reach it. Then the XML inside a state block must pass the gate, as setStateInformation's does. */
juce::String findStateBlockProblem (const juce::String& encoded)
{
    if (encoded.isEmpty())
        return {};

    const auto dot = encoded.indexOfChar ('.');
    const auto prefix = encoded.substring (0, juce::jmax (0, dot));
    const auto impossibleSize = juce::String ("its stored sound has an impossible size");

    if (dot <= 0 || dot > 10 || ! prefix.containsOnly ("0123456789"))
        return impossibleSize;

    const auto size = (juce::uint64) prefix.getLargeIntValue();
    const auto digits = (juce::uint64) countBase64Digits (encoded.getCharPointer() + dot + 1);

    if (size > digits * 6 / 8 || size > (juce::uint64) presetFileLimits().maxBytes + 9)
        return impossibleSize;

    juce::MemoryBlock block;
    if (! block.fromBase64Encoding (encoded))
        return impossibleSize;

    const auto* bytes = static_cast<const char*> (block.getData());
    if (block.getSize() <= 8 || juce::ByteOrder::littleEndianInt (bytes) != stateBlockMagic)
        return {}; // not a block of ours: the processor ignores it

    const auto declared = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    auto textBytes = juce::jmin (declared, block.getSize() - 8);
    const auto* text = bytes + 8;

    // The writer ends the text with a zero byte that the declared length leaves out.
    for (size_t i = 0; i < textBytes; ++i)
        if (text[i] == 0)
            textBytes = i;

    if (textBytes > 0 && checkXmlText (text, textBytes, presetFileLimits()) != XmlRefusal::none)
        return "its stored sound is damaged or hostile";

    return {};
}

/** A stored value that is XML our reader accepts, as JUCE's writer prints that tree on one line: the
    form PropertySet::setValue gives an XmlElement, which is what the wrapper's getXmlValue parses.
    Null when the value is not such XML. */
std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::String& text, XmlRefusal* refusal = nullptr)
{
    if (! text.trimStart().startsWithChar ('<'))
        return {};

    const auto utf8 = text.toStdString();
    return parseXmlSafely (utf8.data(), utf8.size(), settingsFileLimits(), refusal);
}

juce::String asStoredXml (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** The wrapper parses the stored audio set-up again with JUCE's parser: only XML our reader accepts
    may be there (it is then rewritten as JUCE's writer prints our tree). */
juce::String findAudioSetupProblem (const juce::String& text)
{
    if (text.isEmpty() || parseStoredXml (text) != nullptr)
        return {};

    return "its stored audio set-up is damaged or hostile";
}

/** The document and why it is refused (empty when it is not). */
struct Checked
{
    juce::String problem;
    std::unique_ptr<juce::XmlElement> doc;
};

Checked checkDocument (const void* data, size_t numBytes)
{
    Checked checked;
    XmlRefusal refusal = XmlRefusal::none;
    checked.doc = parseXmlSafely (static_cast<const char*> (data), numBytes, settingsFileLimits(), &refusal);

    if (checked.doc == nullptr)
    {
        checked.problem = describe (refusal == XmlRefusal::none ? XmlRefusal::malformed : refusal);
        return checked;
    }

    if (! checked.doc->hasTagName ("PROPERTIES"))
    {
        checked.problem = "it is not a settings file";
        return checked;
    }

    for (auto* value : checked.doc->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");

        if (name.equalsIgnoreCase ("filterState"))
            checked.problem = findStateBlockProblem (storedValue (*value));
        else if (name.equalsIgnoreCase ("audioSetup"))
            checked.problem = findAudioSetupProblem (storedValue (*value));

        if (checked.problem.isNotEmpty())
            return checked;
    }

    return checked;
}

Checked readAndCheck (const juce::File& file, juce::MemoryBlock& bytes)
{
    switch (readRegularFile (file, settingsFileLimits().maxBytes, bytes))
    {
        case FileReadOutcome::read:       return checkDocument (bytes.getData(), bytes.getSize());
        case FileReadOutcome::notAFile:   return { "it is not a settings file", nullptr };
        case FileReadOutcome::tooLarge:   return { describe (XmlRefusal::tooLarge), nullptr };
        case FileReadOutcome::unreadable: break;
    }
    return { describe (XmlRefusal::unreadable), nullptr };
}

bool isWhitespaceText (const juce::XmlElement& e)
{
    return e.isTextElement() && e.getText().trim().isEmpty();
}

/** What PropertiesFile::loadAsXml makes of the document, read from our reader's tree instead of by
    JUCE's parser, every value that is XML held as JUCE's writer prints it (asStoredXml). Keys keep
    their case, as settingsFileOptions() asks. dropped tells whether the document holds anything the
    loading ignores or replaces (other elements, attributes, nameless or repeated keys). */
juce::StringPairArray propertiesFromTree (const juce::XmlElement& doc, bool& dropped)
{
    juce::StringPairArray properties (false);
    dropped = doc.getNumAttributes() > 0;

    for (auto* e : doc.getChildIterator())
    {
        if (isWhitespaceText (*e))
            continue;

        const auto name = e->getStringAttribute ("name");
        if (! e->hasTagName ("VALUE") || name.isEmpty())
        {
            dropped = true;
            continue;
        }

        const auto hasValueAttribute = e->hasAttribute ("val");
        int children = 0;
        for (auto* child : e->getChildIterator())
            if (! isWhitespaceText (*child))
                ++children;

        if (e->getNumAttributes() != 1 + (hasValueAttribute ? 1 : 0) || children > 1
            || (children == 1 && (hasValueAttribute || e->getFirstChildElement() == nullptr))
            || properties.containsKey (name))
            dropped = true;

        auto value = storedValue (*e);
        if (auto xml = parseStoredXml (value))
            value = asStoredXml (*xml);

        properties.set (name, value);
    }

    return properties;
}

/** A whole copy of file at aside: a second name for the same bytes where the file system allows it
    (it needs no space), else a copy. */
bool keepWholeCopy (const juce::File& file, const juce::File& aside)
{
    if (::link (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0)
        return true;

    return file.copyFileTo (aside);
}

/** The canonical form of a checked document: its properties and the bytes JUCE's writer makes of
    them. */
void takeProperties (SettingsFileCheck& check, const juce::XmlElement& doc, bool& dropped)
{
    check.properties = propertiesFromTree (doc, dropped);
    const auto text = settingsDocumentText (check.properties);
    check.startedWith.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

/** Puts the last good copy in place of the settings file when it passes the check; a copy that fails
    it is moved aside, never offered again. Sets the outcome for a start without a usable file. */
void restoreLastGoodCopy (SettingsFileCheck& check, SettingsFileCheck::Outcome restored,
                          SettingsFileCheck::Outcome withoutCopy)
{
    check.outcome = withoutCopy;
    const auto backup = backupFileFor (check.file);
    if (! backup.existsAsFile())
        return;

    juce::MemoryBlock bytes;
    auto checked = readAndCheck (backup, bytes);
    if (checked.problem.isNotEmpty())
    {
        backup.moveFileTo (damagedNameFor (backup)); // never offered again, never deleted
        return;
    }

    check.backup = backup;
    bool dropped = false;
    takeProperties (check, *checked.doc, dropped);

    const auto written = replaceFileSafely (check.file, check.startedWith.getData(), check.startedWith.getSize());
    if (written.wasOk())
    {
        check.outcome = restored;
        return;
    }

    // Defaults now, never saved over the place the copy must go, so the next start tries again.
    check.outcome = SettingsFileCheck::Outcome::restoreFailed;
    check.restoreFailure = written.getErrorMessage();
    check.properties.clear();
    check.startedWith.reset();
}

/** Whether a folder (or a link to one) stands where the file should be. */
bool isFolder (const juce::File& file)
{
    return resolveSymbolicLinks (file).isDirectory();
}

/** Whether anything, even a link that leads nowhere, has the file's name. */
bool nameIsTaken (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
} // namespace

juce::String findSettingsProblem (const void* data, size_t numBytes)
{
    return checkDocument (data, numBytes).problem;
}

juce::String findSettingsFileProblem (const juce::File& file)
{
    if (! file.exists())
        return {};

    juce::MemoryBlock bytes;
    return readAndCheck (file, bytes).problem;
}

juce::String settingsDocumentText (const juce::StringPairArray& properties)
{
    juce::XmlElement doc ("PROPERTIES");

    const auto& keys = properties.getAllKeys();
    const auto& values = properties.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", keys[i]);

        // A value that is XML is stored as such (as PropertiesFile does), when our reader accepts it.
        if (auto child = parseStoredXml (values[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", values[i]);
    }

    return doc.toString();
}

juce::File backupFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".backup");
}

namespace
{
juce::File asideNameFor (const juce::File& file, const juce::String& word, juce::Time when)
{
    const auto base = file.getFileName() + "." + word + "-" + when.formatted ("%Y-%m-%d-%H%M%S");
    auto candidate = file.getSiblingFile (base);

    for (int n = 2; nameIsTaken (candidate); ++n)
        candidate = file.getSiblingFile (base + "-" + juce::String (n));

    return candidate;
}
} // namespace

juce::File damagedNameFor (const juce::File& file, juce::Time when)
{
    return asideNameFor (file, "damaged", when);
}

juce::File originalNameFor (const juce::File& file, juce::Time when)
{
    return asideNameFor (file, "original", when);
}

SettingsFileCheck prepareSettingsFile (const juce::File& settingsFile)
{
    SettingsFileCheck check;
    check.file = settingsFile;

    // Saves write beside the file a link leads to, and name their temporary files after it.
    for (const auto& written : { resolveSymbolicLinks (settingsFile), resolveSymbolicLinks (backupFileFor (settingsFile)) })
        removeLeftoverTemporaryFiles (written.getParentDirectory(), written.getFileName());

    if (isFolder (settingsFile))
    {
        // Nothing can be saved there; the last good copy is read from where it is.
        check.outcome = SettingsFileCheck::Outcome::folderInPlace;
        check.problem = "there is a folder where the file should be";

        juce::MemoryBlock bytes;
        const auto backup = backupFileFor (settingsFile);
        if (auto checked = readAndCheck (backup, bytes); backup.existsAsFile() && checked.problem.isEmpty())
        {
            bool dropped = false;
            check.properties = propertiesFromTree (*checked.doc, dropped);
            check.backup = backup;
        }
        return check;
    }

    if (! settingsFile.exists()) // nothing there, or a link that leads nowhere yet
    {
        restoreLastGoodCopy (check, SettingsFileCheck::Outcome::restoredMissing, SettingsFileCheck::Outcome::good);
        return check;
    }

    juce::MemoryBlock bytes;
    auto checked = readAndCheck (settingsFile, bytes);
    check.problem = checked.problem;

    if (check.problem.isEmpty())
    {
        // JUCE's XML parser only ever reads text that JUCE's own writer produced from a tree our reader
        // built: the properties are taken from our reader's tree (PropertiesFile never reads the file
        // itself, see SettingsFile), each stored value that is XML is held as JUCE's writer prints our
        // tree (what the wrapper's getXmlValue parses), and the file on disk is rewritten in exactly the
        // form PropertiesFile::saveAsXml writes when its bytes differ. The original is kept aside first
        // when the canonical form drops anything in it; where it cannot be, the file stays as it is.
        bool dropped = false;
        takeProperties (check, *checked.doc, dropped);

        // A canonical form past the size limit (JUCE's writer escapes every character outside ASCII) would
        // be refused at the next start: the file then stays as it is.
        if (check.startedWith != bytes && check.startedWith.getSize() <= settingsFileLimits().maxBytes
            && (! dropped || keepWholeCopy (settingsFile, originalNameFor (settingsFile))))
            replaceFileSafely (settingsFile, check.startedWith.getData(), check.startedWith.getSize());

        return check;
    }

    // A file that merely cannot be read (its permissions) is not called damaged, not even in its name.
    // Behind a link, the file it leads to is moved aside, so the link stays and the copy put back
    // goes where it leads.
    const auto real = resolveSymbolicLinks (settingsFile);
    const auto aside = check.problem == describe (XmlRefusal::unreadable)
                           ? asideNameFor (real, "unreadable", juce::Time::getCurrentTime())
                           : damagedNameFor (real);
    if (! real.moveFileTo (aside))
    {
        check.outcome = SettingsFileCheck::Outcome::unreadable;
        return check;
    }
    check.movedAside = aside;

    restoreLastGoodCopy (check, SettingsFileCheck::Outcome::restoredBackup,
                         SettingsFileCheck::Outcome::startedWithDefaults);
    return check;
}

juce::Result keepAsLastGoodCopy (const SettingsFileCheck& check)
{
    const auto& bytes = check.startedWith;
    if (bytes.isEmpty() || check.outcome == SettingsFileCheck::Outcome::unreadable)
        return juce::Result::ok();

    const auto backup = backupFileFor (check.file);
    juce::MemoryBlock kept;
    if (readRegularFile (backup, bytes.getSize(), kept) == FileReadOutcome::read && kept == bytes)
        return juce::Result::ok();

    return replaceFileSafely (backup, bytes.getData(), bytes.getSize()); // a failure leaves the older copy
}

bool SettingsFileCheck::allowsSaving() const
{
    return outcome != Outcome::restoreFailed && outcome != Outcome::folderInPlace && outcome != Outcome::unreadable;
}

juce::String SettingsFileCheck::userMessageTitle() const
{
    const bool cannotBeRead = problem == describe (XmlRefusal::unreadable);

    switch (outcome)
    {
        case Outcome::good:            return {};
        case Outcome::restoredMissing: return "Settings restored";
        case Outcome::folderInPlace:   return "Settings file blocked";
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
    const bool cannotBeRead = problem == describe (XmlRefusal::unreadable);
    const auto why = "Vorrels could not read its settings file safely: " + problem + ".\n\n";
    const auto oldFile = juce::String (cannotBeRead ? "The file" : "The damaged file");

    switch (outcome)
    {
        case Outcome::good:
            return {};
        case Outcome::restoredBackup:
            return why + "It started with the last good copy of your settings. " + oldFile + " was kept as:\n"
                   + movedAside.getFullPathName();
        case Outcome::restoredMissing:
            return "Vorrels did not find its settings file, so it put the last good copy of your settings "
                   "back in its place. That copy is kept as:\n"
                   + backup.getFullPathName();
        case Outcome::startedWithDefaults:
            return why + "It started with default settings. The old file was kept as:\n"
                   + movedAside.getFullPathName();
        case Outcome::restoreFailed:
        {
            auto text = problem.isEmpty() ? juce::String ("Vorrels did not find its settings file.\n\n") : why;
            text << "It started with default settings, but your settings are not lost: the last good copy "
                    "still exists, kept as:\n"
                 << backup.getFullPathName() << "\n\n"
                 << "Putting it in place failed. " << restoreFailure
                 << " Vorrels will not save these default settings, and the next start will try again.";
            if (movedAside != juce::File())
                text << "\n\n" << oldFile << " was kept as:\n" << movedAside.getFullPathName();
            return text;
        }
        case Outcome::folderInPlace:
            return "There is a folder where the settings file of Vorrels should be:\n" + file.getFullPathName()
                   + "\n\nIt started with "
                   + (backup != juce::File() ? "the last good copy of your settings" : "default settings")
                   + " and will not save them until that folder is moved away.";
        case Outcome::unreadable:
            return why + "It could not move the file aside either, so it started with default settings and "
                         "will not save them. The file is:\n"
                   + file.getFullPathName();
    }
    return {};
}
} // namespace vorrels::core

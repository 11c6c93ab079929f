// libFuzzer target for whole starts of the settings file (core/SettingsFileCheck).
//
// An input becomes the settings file, and maybe its last good copy, in a scratch folder of this process;
// then the start runs as the application runs it, and the application keeps what it started with as the
// last good copy. The first byte chooses:
//   bit 0  a last good copy lies beside the file: the rest is split at the first "\n----backup----\n"
//          line, the file before it, the copy after it (without that line both hold the same bytes);
//   bit 1  there is no settings file, only the last good copy (when there is one);
//   bit 2  the settings file's owner made it read-only;
//   bit 3  the settings file is private to its owner (rw-------);
//   bit 4  an interrupted save left its temporary files beside the file and its copy, next to files of
//          the user's own named almost like them;
//   bit 5  the settings file is what the application saved of values it held: the input's file part is
//          those values, one "key=value" a line;
//   bit 6  the last good copy is private to its owner.
//
// Besides "no crash, no hang" (the sanitizers and libFuzzer's -timeout), every input must hold this:
// - the start ends in an outcome a plain folder of regular files can give;
// - nothing but our own files is left in the folder, and a file moved or copied aside holds exactly the
//   bytes it had; whatever was set aside is told to the user; a rewrite that leaves something out keeps
//   the original first, a rewritten file keeps its mode, and a file made as a copy of another takes its
//   permissions (writable by its owner);
// - the values it started with are the ones the wrapper's PropertiesFile takes from the file (or the last
//   good copy) it used, but for keys it names as left out (the user told, the original kept first), and a
//   file no start may refuse (see valuesOf) is used;
// - a file whose own keys read is never refused for what is foreign in it: when the file with only the
//   application's own keys (see isOwnKey) is accepted, the file is used, with the same own values; a save
//   of plain own values never fails or leaves one out, whatever foreign values beside them;
// - a state block the start accepted is one the processor's own reading takes, decoded as the wrapper
//   decodes it; an audio set-up it accepted is XML our reader takes;
// - the values it started with, written as a settings document and read again, are the same values in
//   the same bytes;
// - what it wrote passes a second start unchanged (same outcome, same values, not one byte of the
//   folder changed), and its last good copy alone brings back the same values.

#include "files/SafeXml.h"
#include "files/SettingsDocument.h"
#include "files/SettingsFileCheck.h"
#include "files/StateBlock.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
using vorrels::files::SettingsFileCheck;
using Outcome = SettingsFileCheck::Outcome;

const std::string backupSeparator = "\n----backup----\n";

// What interrupted saves of the file and of its last good copy leave, and files that only look like it.
const char* const leftovers[] = { ".Vorrels_tempa1B2c3.settings", ".Vorrels.settings_tempZ9y8X7.backup" };
const char* const notOurs[] = { ".Vorrels_tempa1B2c.settings", ".Vorrels_tempa1B2c3.settingsx", "Vorrels_tempa1B2c3.settings",
                                "Vorrels.settings.damaged", "Vorrels.settings.backup2" };

juce::File scratch;

const char* nameOf (Outcome outcome)
{
    switch (outcome)
    {
        case Outcome::good:                return "good";
        case Outcome::restoredBackup:      return "restoredBackup";
        case Outcome::restoredMissing:     return "restoredMissing";
        case Outcome::startedWithDefaults: return "startedWithDefaults";
        case Outcome::restoreFailed:       return "restoreFailed";
        case Outcome::notAFile:            return "notAFile";
        case Outcome::unresolvable:        return "unresolvable";
        case Outcome::readOnly:            return "readOnly";
        case Outcome::discarded:           return "discarded";
        case Outcome::unreadable:          return "unreadable";
    }
    return "?";
}

[[noreturn]] void fail (const char* what, const SettingsFileCheck& check)
{
    std::fprintf (stderr, "\n*** %s\n--- outcome %s, problem \"%s\", backup problem \"%s\"\n", what, nameOf (check.outcome),
                  check.problem.toRawUTF8(), check.backupProblem.toRawUTF8());
    std::abort();
}

std::string pathOf (const juce::File& file) { return file.getFullPathName().toStdString(); }

void writeFile (const juce::File& file, const std::string& bytes, mode_t mode)
{
    const int descriptor = ::open (pathOf (file).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (descriptor < 0 || ::write (descriptor, bytes.data(), bytes.size()) != (ssize_t) bytes.size())
    {
        std::perror ("writing the scratch folder");
        std::abort();
    }
    ::fchmod (descriptor, mode);
    ::close (descriptor);
}

/** Every entry of the folder (hidden ones too) with its bytes; "<not a file>" for anything else. */
std::map<std::string, std::string> contentsOf (const juce::File& folder)
{
    std::map<std::string, std::string> entries;
    DIR* dir = ::opendir (pathOf (folder).c_str());
    if (dir == nullptr)
        return entries;

    while (const auto* entry = ::readdir (dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;

        const auto path = pathOf (folder) + "/" + name;
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
        {
            entries[name] = "<not a file>";
            continue;
        }

        juce::MemoryBlock bytes;
        juce::File (path).loadFileAsData (bytes);
        entries[name] = std::to_string (info.st_mode & 07777) + ":" + bytes.toString().toStdString();
    }
    ::closedir (dir);
    return entries;
}

mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    return ::stat (pathOf (file).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return "<unreadable>";
    return { static_cast<const char*> (bytes.getData()), bytes.getSize() };
}

std::string bytesOf (const juce::MemoryBlock& block)
{
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

using Values = std::map<juce::String, juce::String>;

Values asMap (const juce::StringPairArray& properties)
{
    Values map;
    for (int i = 0; i < properties.size(); ++i)
        map[properties.getAllKeys()[i]] = properties.getAllValues()[i];
    return map;
}

bool sameValues (const juce::StringPairArray& a, const Values& b)
{
    return a.size() == (int) b.size() && asMap (a) == b;
}

bool sameValues (const juce::StringPairArray& a, const juce::StringPairArray& b)
{
    return sameValues (a, asMap (b)) && b.size() == a.size();
}

/** A stored value as the application holds it: a value that is XML our reader takes, in JUCE's one-line
    writing of our tree; any other text as it is. */
juce::String asHeld (const juce::String& value)
{
    if (! value.trimStart().startsWithChar ('<'))
        return value;
    const auto utf8 = value.toStdString();
    const auto xml = vorrels::files::parseXmlSafely (utf8.data(), utf8.size(), vorrels::files::settingsFileLimits());
    return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : value;
}

// "Plain" values are those no start may refuse: nothing in them can grow or deepen past a limit once
// written again.

bool isPlainText (const juce::String& text)
{
    return text.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._:/+,-");
}

/** Elements and attributes of plain text only: no text between elements. */
bool isPlainTree (const juce::XmlElement& e)
{
    if (e.isTextElement())
        return false;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        if (! isPlainText (e.getAttributeValue (i)))
            return false;
    for (auto* child : e.getChildIterator())
        if (! isPlainTree (*child))
            return false;
    return true;
}

int depthOf (const juce::XmlElement& e)
{
    int deepest = 0;
    for (auto* child : e.getChildIterator())
        deepest = std::max (deepest, depthOf (*child));
    return deepest + 1;
}

int elementsIn (const juce::XmlElement& e)
{
    int count = 1;
    for (auto* child : e.getChildIterator())
        count += elementsIn (*child);
    return count;
}

/** Whether the processor's own reading takes a stored state block (an empty one is no state at all). */
bool processorTakes (const juce::String& stored)
{
    juce::MemoryBlock block;
    auto reason = vorrels::files::StateBlockRefusal::damaged;
    if (vorrels::files::decodeStoredStateBlock (stored, block))
        vorrels::files::parseStateBlock (block.getData(), block.getSize(), reason);
    return stored.isEmpty()
           || (reason != vorrels::files::StateBlockRefusal::damaged && reason != vorrels::files::StateBlockRefusal::tooLarge);
}

/** The keys the application keeps itself (the wrapper's, the editor's, the browser's), in any case. */
bool isOwnKey (const juce::String& key)
{
    for (const auto* own : { "audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY", "lastStateFile",
                             "displayScale" })
        if (key.equalsIgnoreCase (own))
            return true;
    return key.startsWithIgnoreCase ("fav_");
}

Values ownOf (const Values& values)
{
    Values own;
    for (const auto& [key, value] : values)
        if (isOwnKey (key))
            own[key] = value;
    return own;
}

/** The file as it would be with only the application's own keys: every other element and key taken out of
    the tree our reader makes of it, written by JUCE's writer. Nothing when the bytes are no settings
    document. */
std::optional<std::string> ownKeysOnly (const std::string& bytes)
{
    const auto doc = vorrels::files::parseXmlSafely (bytes.data(), bytes.size(), vorrels::files::settingsFileLimits());
    if (doc == nullptr || ! doc->hasTagName ("PROPERTIES"))
        return {};

    juce::XmlElement own ("PROPERTIES");
    for (auto* e : doc->getChildIterator())
        if (e->hasTagName ("VALUE") && isOwnKey (e->getStringAttribute ("name")))
            own.addChildElement (new juce::XmlElement (*e));
    return own.toString().toStdString();
}

/** Whether a stored value is plain: text without markup characters, or XML of elements and attributes
    of such text that nests no deeper than fits inside a VALUE (their elements are added to xmlElements:
    a document may hold only a few); a state block the processor takes, an audio set-up that is XML. */
bool isPlainValue (const juce::String& name, const juce::String& value, int& xmlElements)
{
    if (value.trimStart().startsWithChar ('<'))
    {
        const auto utf8 = value.toStdString();
        const auto xml = vorrels::files::parseXmlSafely (utf8.data(), utf8.size(), vorrels::files::settingsFileLimits());
        if (xml == nullptr)
            return false;
        xmlElements += elementsIn (*xml);
        return isPlainTree (*xml) && depthOf (*xml) <= vorrels::files::settingsFileLimits().maxDepth - 2
               && ! name.equalsIgnoreCase ("filterState");
    }

    if (name.equalsIgnoreCase ("filterState"))
        return isPlainText (value) && processorTakes (value);
    if (name.equalsIgnoreCase ("audioSetup"))
        return value.isEmpty();
    return isPlainText (value);
}

constexpr int fewXmlElements = 64;

/** What the wrapper's PropertiesFile takes from a settings document our reader accepts (the last of a
    repeated key, a VALUE's first child as one line of XML, else its "val"), as the application holds it;
    nothing when the bytes are no such document. plain tells whether the document is one no start may
    refuse: its values are plain, and it holds no more keys than a settings file may. holdsMore tells
    whether it holds anything those values leave out: a comment or processing instruction, an attribute
    of the root, another element, a repeated key, another attribute or a second child of a VALUE. */
std::optional<Values> valuesOf (const std::string& bytes, bool& plain, bool& holdsMore)
{
    plain = false;
    holdsMore = false;
    auto refusal = vorrels::files::XmlRefusal::none;
    const auto doc = vorrels::files::parseXmlSafely (bytes.data(), bytes.size(), vorrels::files::settingsFileLimits(),
                                                    &refusal, &holdsMore);
    if (doc == nullptr || ! doc->hasTagName ("PROPERTIES"))
        return {};

    holdsMore = holdsMore || doc->getNumAttributes() > 0;
    for (auto* e : doc->getChildIterator())
        holdsMore = holdsMore || ! e->hasTagName ("VALUE") || e->getStringAttribute ("name").isEmpty();

    Values values;
    bool allPlain = true;
    int keys = 0;
    int xmlElements = 0;
    for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");
        if (name.isEmpty())
            continue;

        ++keys;
        holdsMore = holdsMore || values.count (name) > 0 || e->getNumChildElements() > 1
                    || e->getNumAttributes() != 1 + (e->hasAttribute ("val") ? 1 : 0)
                    || (e->hasAttribute ("val") && e->getNumChildElements() > 0);

        const auto* first = e->getFirstChildElement();
        const auto value = first != nullptr ? first->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                            : e->getStringAttribute ("val");
        values[name] = asHeld (value);

        allPlain = allPlain && isPlainValue (name, value, xmlElements) && (first == nullptr || ! first->isTextElement());
    }

    plain = allPlain && keys <= vorrels::files::maximumSettingsKeys && xmlElements <= fewXmlElements;
    return values;
}

/** Whether bytes are UTF-8 with every character in its one shortest form (a surrogate allowed). JUCE's
    String sizes a copy by the characters it decodes but copies the bytes: a string holding an overlong
    form ("\xC0\xAF") overflows its buffer in substring(), so the application must never hold one. */
bool isShortestUtf8 (const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        const auto lead = (unsigned char) bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // Continuation bytes after the lead, the lead's bits, and the smallest character of that length.
        const size_t extra = (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : (lead & 0xf8) == 0xf0 ? 3 : 0;
        if (extra == 0)
            return false;
        auto c = (juce::uint32) (lead & (0x7f >> (extra + 1)));
        const juce::uint32 smallest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;

        if (i + extra >= bytes.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = (unsigned char) bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3fu);
        }
        if (c < smallest || c > 0x10ffff)
            return false;
        i += extra + 1;
    }
    return true;
}

/** Whether every character of text is one XML 1.0 holds, and text that looks like XML is XML our reader
    takes: such a text must come back from a save as the application holds it. */
bool comesBackAsHeld (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = (juce::uint32) *p;
        const bool held = c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
                          || (c >= 0x10000 && c <= 0x10ffff);
        if (! held)
            return false;
    }

    if (! text.trimStart().startsWithChar ('<'))
        return true;
    const auto utf8 = text.toStdString();
    return vorrels::files::checkXmlText (utf8.data(), utf8.size(), vorrels::files::settingsFileLimits())
           == vorrels::files::XmlRefusal::none;
}

/** The values an input stands for when it is what the application saves: one "key=value" a line, a
    later line for the same key replacing an earlier one. plain tells whether every key is plain text and
    every value plain, so that the application must be able to save them. */
Values savedValues (const std::string& text, bool& plain, bool& ownPlain)
{
    Values values;
    for (const auto& line : juce::StringArray::fromLines (juce::String::fromUTF8 (text.data(), (int) text.size())))
        if (const auto key = line.upToFirstOccurrenceOf ("=", false, false); key.isNotEmpty())
            values[key] = line.fromFirstOccurrenceOf ("=", false, false);

    int xmlElements = 0, ownXmlElements = 0;
    plain = values.size() <= (size_t) vorrels::files::maximumSettingsKeys;
    ownPlain = true;
    for (const auto& [key, value] : values)
    {
        plain = plain && isPlainText (key) && isPlainValue (key, value, xmlElements);
        if (isOwnKey (key))
            ownPlain = ownPlain && isPlainText (key) && isPlainValue (key, value, ownXmlElements);
    }
    plain = plain && xmlElements <= fewXmlElements;
    ownPlain = ownPlain && ownOf (values).size() <= (size_t) vorrels::files::maximumSettingsKeys
               && ownXmlElements <= fewXmlElements;
    return values;
}

/** "<name>.<word>-YYYY-MM-DD-HHMMSS", maybe numbered "-2", "-3"... */
bool isAsideName (const std::string& entry, const std::string& name)
{
    for (const char* word : { ".damaged-", ".unreadable-", ".original-" })
    {
        const auto prefix = name + word;
        if (entry.rfind (prefix, 0) != 0)
            continue;

        const auto stamp = entry.substr (prefix.size());
        const auto shape = std::string ("dddd-dd-dd-dddddd");
        if (stamp.size() < shape.size())
            return false;
        for (size_t i = 0; i < shape.size(); ++i)
            if ((shape[i] == 'd') != (std::isdigit ((unsigned char) stamp[i]) != 0) || (shape[i] == '-' && stamp[i] != '-'))
                return false;

        const auto number = stamp.substr (shape.size());
        return number.empty() || (number.size() > 1 && number[0] == '-' && number.find_first_not_of ("0123456789", 1) == std::string::npos);
    }
    return false;
}

/** The properties the start took, as the wrapper and the processor then read them. */
void checkWhatTheApplicationReads (const SettingsFileCheck& check)
{
    const auto& keys = check.properties.getAllKeys();
    const auto& values = check.properties.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& value = values[i];
        if (keys[i].equalsIgnoreCase ("filterState") && value.isNotEmpty())
        {
            // The wrapper decodes with JUCE's own decoder, which allocates whatever size the text names:
            // only once ours has bounded it.
            juce::MemoryBlock block;
            if (! vorrels::files::decodeStoredStateBlock (value, block))
                fail ("an accepted state block cannot be decoded", check);

            juce::MemoryBlock asTheWrapperDecodes;
            if (! asTheWrapperDecodes.fromBase64Encoding (value) || bytesOf (asTheWrapperDecodes) != bytesOf (block))
                fail ("the wrapper decodes an accepted state block otherwise", check);

            auto reason = vorrels::files::StateBlockRefusal::none;
            vorrels::files::parseStateBlock (block.getData(), block.getSize(), reason);
            if (reason == vorrels::files::StateBlockRefusal::damaged || reason == vorrels::files::StateBlockRefusal::tooLarge)
                fail ("the processor refuses an accepted state block", check);
        }

        if (keys[i].equalsIgnoreCase ("audioSetup") && value.isNotEmpty())
        {
            const auto utf8 = value.toStdString();
            if (vorrels::files::checkXmlText (utf8.data(), utf8.size(), vorrels::files::settingsFileLimits())
                != vorrels::files::XmlRefusal::none)
                fail ("an accepted audio set-up is XML our reader refuses", check);
        }
    }

    // The same values, written as a settings document and read again, are the same values in the same
    // bytes.
    const auto text = vorrels::files::settingsDocumentText (check.properties);
    const auto utf8 = text.toStdString();
    const auto readAgain = vorrels::files::readSettingsDocument (utf8.data(), utf8.size());
    if (readAgain.problem.isNotEmpty())
        fail (("the values started with, written again, are refused: " + readAgain.problem).toRawUTF8(), check);
    if (! readAgain.leftOut.isEmpty())
        fail ("the values started with, written again, leave something out", check);
    if (! sameValues (readAgain.properties, check.properties))
        fail ("the values started with, written and read again, differ", check);
    if (bytesOf (readAgain.canonical) != utf8)
        fail ("the values started with, written and read again, are written otherwise", check);
    if (! check.startedWith.isEmpty() && bytesOf (check.startedWith) != utf8)
        fail ("the bytes started with are not the settings document of the values started with", check);
}

int runOneStart (const uint8_t* data, size_t size)
{
    const auto choice = size > 0 ? data[0] : 0;
    const std::string input (reinterpret_cast<const char*> (data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);

    const bool hasBackup = (choice & 1) != 0;
    const bool hasFile = (choice & 2) == 0;
    const bool readOnly = (choice & 4) != 0;
    const mode_t fileMode = readOnly ? 0444 : (choice & 8) != 0 ? 0600 : 0644;

    auto fileBytes = input;
    auto backupBytes = input;
    if (const auto split = input.find (backupSeparator); hasBackup && split != std::string::npos)
    {
        fileBytes = input.substr (0, split);
        backupBytes = input.substr (split + backupSeparator.size());
    }

    // What the application saves of the values it holds, the next start reads back as it holds them.
    std::optional<Values> saved;
    if ((choice & 32) != 0)
    {
        if (! isShortestUtf8 (fileBytes))
            return 0;

        bool plain = false, ownPlain = false;
        const auto values = savedValues (fileBytes, plain, ownPlain);
        juce::StringPairArray toWrite (false);
        toWrite.addMap (values);

        // As the application saves: what cannot be written back is left out, foreign keys before ours.
        vorrels::files::WritableSettings fitted;
        if (const auto written = vorrels::files::fitSettingsForWriting (toWrite, fitted); written.failed())
        {
            if (plain || ownPlain)
                fail (("the application cannot save values no start may refuse: " + written.getErrorMessage()).toRawUTF8(), {});
            if (written.getErrorMessage().isEmpty())
                fail ("a save was refused without a word", {});
            return 0;
        }
        if (plain && ! fitted.leftOut.isEmpty())
            fail ("a save of values no start may refuse left some out", {});
        for (const auto& key : fitted.leftOut)
            if (ownPlain && isOwnKey (key))
                fail ("a save left out one of the application's own plain values", {});

        fileBytes = bytesOf (fitted.bytes);
        // What XML 1.0 cannot hold is left out of what is saved, and so is what the save names as left
        // out: only the rest must come back as held.
        saved.emplace();
        for (const auto& [key, value] : values)
            if (comesBackAsHeld (key) && comesBackAsHeld (value) && ! fitted.leftOut.contains (key))
                (*saved)[key] = asHeld (value);
    }

    scratch.deleteRecursively();
    scratch.createDirectory();
    const auto file = scratch.getChildFile ("Vorrels.settings");
    const auto backup = vorrels::files::backupFileFor (file);
    if (hasFile)
        writeFile (file, fileBytes, fileMode);
    const mode_t backupMode = (choice & 64) != 0 ? 0600 : 0644;
    if (hasBackup)
        writeFile (backup, backupBytes, backupMode);

    const bool leftBehind = (choice & 16) != 0;
    if (leftBehind)
    {
        for (const auto* name : leftovers)
            writeFile (scratch.getChildFile (name), name, 0644);
        for (const auto* name : notOurs)
            writeFile (scratch.getChildFile (name), name, 0644);
    }

    // The start, and what the application does once its window has painted.
    const auto check = vorrels::files::prepareSettingsFile (file);
    const auto afterStart = contentsOf (scratch);

    if (std::getenv ("VORRELS_FUZZ_VERBOSE") != nullptr)
        std::fprintf (stderr, "outcome %s, %d values, problem \"%s\", backup problem \"%s\"\n", nameOf (check.outcome),
                      check.properties.size(), check.problem.toRawUTF8(), check.backupProblem.toRawUTF8());

    switch (check.outcome)
    {
        case Outcome::good:
        case Outcome::restoredBackup:
        case Outcome::restoredMissing:
        case Outcome::startedWithDefaults:
            break;
        case Outcome::readOnly:
            if (! (hasFile && readOnly))
                fail ("a writable file is called read-only", check);
            break;
        case Outcome::restoreFailed:
        case Outcome::notAFile:
        case Outcome::unresolvable:
        case Outcome::discarded:
        case Outcome::unreadable:
            fail ("an outcome a folder of regular files never gives", check);
    }

    // Only our own files, and a file set aside holds exactly what it held. The user's files are as they were;
    // what interrupted saves left is gone.
    const auto name = file.getFileName().toStdString();
    auto usersFiles = leftBehind ? std::vector<std::string> (std::begin (notOurs), std::end (notOurs)) : std::vector<std::string>();
    for (const auto& [entry, content] : afterStart)
    {
        if (std::find (usersFiles.begin(), usersFiles.end(), entry) != usersFiles.end())
        {
            if (content != std::to_string (0644) + ":" + entry)
                fail (("a file of the user's was changed: " + entry).c_str(), check);
            continue;
        }
        if (entry != name && entry != name + ".backup" && ! isAsideName (entry, name) && ! isAsideName (entry, name + ".backup"))
            fail (("the start left a file that is not ours: " + entry).c_str(), check);
    }
    for (const auto& entry : usersFiles)
        if (afterStart.count (entry) == 0)
            fail (("a file of the user's was removed: " + entry).c_str(), check);

    size_t setAside = 0;
    for (const auto& [entry, content] : afterStart)
        setAside += isAsideName (entry, name) || isAsideName (entry, name + ".backup") ? 1 : 0;
    if (setAside != (check.movedAside != juce::File()) + (check.backupMovedAside != juce::File()) + (check.original != juce::File()))
        fail ("a file was set aside that the start does not name", check);

    if (check.movedAside != juce::File() && bytesOf (check.movedAside) != fileBytes)
        fail ("the file moved aside does not hold what the settings file held", check);
    if (check.original != juce::File() && bytesOf (check.original) != fileBytes)
        fail ("the original kept aside does not hold what the settings file held", check);
    if (check.backupMovedAside != juce::File() && bytesOf (check.backupMovedAside) != backupBytes)
        fail ("the last good copy moved aside does not hold what it held", check);

    const bool somethingSetAside = check.movedAside != juce::File() || check.backupMovedAside != juce::File();
    if ((somethingSetAside || check.problem.isNotEmpty() || check.backupProblem.isNotEmpty()) && check.userMessage().isEmpty())
        fail ("a file was refused or set aside without a word to the user", check);
    const bool writtenFromWhatWasKept = check.outcome == Outcome::good || check.outcome == Outcome::restoredBackup
                                        || check.outcome == Outcome::restoredMissing;
    if (! check.leftOut.isEmpty() && writtenFromWhatWasKept && check.userMessage().isEmpty())
        fail ("settings were left out without a word to the user", check);

    // What is on disk is what the application started with.
    const bool fileStays = check.outcome == Outcome::readOnly || (check.outcome == Outcome::good && check.startedWith.isEmpty());
    if (fileStays)
    {
        if (hasFile ? bytesOf (file) != fileBytes : file.exists())
            fail ("a file the start had to leave as it was changed", check);
    }
    else if (check.outcome == Outcome::startedWithDefaults)
    {
        if (file.exists() || check.properties.size() != 0 || ! check.startedWith.isEmpty())
            fail ("a start with defaults left a settings file or values", check);
    }
    else if (bytesOf (file) != bytesOf (check.startedWith) || check.startedWith.isEmpty())
        fail ("the settings file is not what the application started with", check);

    if (check.outcome == Outcome::good && hasFile && check.startedWith.isEmpty())
        fail ("a file was accepted, and nothing was started with", check);

    // The values are the ones in the file (or its last good copy) as the wrapper would take them, and a
    // file no start may refuse is used.
    bool filePlain = false, backupPlain = false, fileHoldsMore = false, backupHoldsMore = false;
    const auto fileValues = hasFile ? valuesOf (fileBytes, filePlain, fileHoldsMore) : std::nullopt;
    const auto backupValues = hasBackup ? valuesOf (backupBytes, backupPlain, backupHoldsMore) : std::nullopt;
    const bool fromFile = (check.outcome == Outcome::good && ! check.startedWith.isEmpty())
                          || (check.outcome == Outcome::readOnly && check.problem.isEmpty());
    const bool fromBackup = check.backup != juce::File();

    // Less what the start names as left out, each a key the file held.
    auto lessLeftOut = [&check] (const std::optional<Values>& values) -> std::optional<Values>
    {
        if (! values.has_value())
            return {};
        auto kept = *values;
        for (const auto& key : check.leftOut)
            if (kept.erase (key) == 0)
                fail ("a key is named as left out that the file does not hold", check);
        return kept;
    };
    if (fromFile && (fromBackup || ! fileValues.has_value() || ! sameValues (check.properties, *lessLeftOut (fileValues))))
        fail ("the values started with are not the settings file's", check);
    if (fromBackup && (! backupValues.has_value() || ! sameValues (check.properties, *lessLeftOut (backupValues))))
        fail ("the values started with are not the last good copy's", check);
    if (! fromFile && ! fromBackup && ! check.leftOut.isEmpty())
        fail ("keys are named as left out of nothing", check);
    if (! fromFile && ! fromBackup && check.properties.size() != 0)
        fail ("values from nowhere", check);
    if (hasFile && filePlain && ! fromFile)
        fail ("a settings file no start may refuse was refused", check);
    if (hasBackup && backupPlain && ! fromFile && ! fromBackup)
        fail ("a last good copy no start may refuse was not used", check);

    // Never refused for what is foreign: the file with only its own keys, when a start accepts it, makes
    // this start use the file, with the same own values.
    if (hasFile && fileValues.has_value())
        if (const auto own = ownKeysOnly (fileBytes))
        {
            const auto ownStart = vorrels::files::readSettingsDocument (own->data(), own->size());
            if (ownStart.problem.isEmpty())
            {
                if (! fromFile)
                    fail ("a file whose own keys read was refused for what is foreign in it", check);
                if (ownOf (asMap (check.properties)) != asMap (ownStart.properties))
                    fail ("the own values started with are not those the own keys alone give", check);
            }
        }

    // A rewrite that leaves something out keeps the file as it was first; a file it rewrites keeps its mode.
    if (fromFile && bytesOf (file) != fileBytes && (fileHoldsMore || ! check.leftOut.isEmpty()) && check.original == juce::File())
        fail ("the rewrite left something out, and no original was kept", check);
    if (fromFile && modeOf (file) != fileMode)
        fail ("the settings file lost its mode", check);
    if ((check.outcome == Outcome::restoredBackup || check.outcome == Outcome::restoredMissing)
        && modeOf (file) != (backupMode | S_IWUSR))
        fail ("the settings file put back from the last good copy does not take its permissions", check);

    if (saved.has_value() && hasFile)
    {
        if (! fromFile || check.problem.isNotEmpty() || bytesOf (file) != fileBytes)
            fail ("the start does not take what the application saved as it is", check);

        const auto values = asMap (check.properties);
        for (const auto& [key, value] : *saved)
            if (const auto found = values.find (key); found == values.end() || found->second != value)
                fail ("the start does not read back a value the application saved as it held it", check);
    }

    checkWhatTheApplicationReads (check);

    if (const auto kept = vorrels::files::keepAsLastGoodCopy (check); kept.failed())
        fail (("keeping the last good copy failed: " + kept.getErrorMessage()).toRawUTF8(), check);
    if (! check.startedWith.isEmpty() && bytesOf (backup) != bytesOf (check.startedWith))
        fail ("the last good copy is not what the application started with", check);
    if (! check.startedWith.isEmpty()
        && modeOf (backup) != (hasBackup && check.backupMovedAside == juce::File() ? backupMode : (modeOf (file) | S_IWUSR)))
        fail ("the last good copy does not keep its permissions, or a new one does not take the settings file's", check);

    // The next start takes what this one left, unchanged.
    const auto beforeSecond = contentsOf (scratch);
    const auto second = vorrels::files::prepareSettingsFile (file);
    const auto expected = check.outcome == Outcome::readOnly ? Outcome::readOnly : Outcome::good;
    if (second.outcome != expected)
        fail (("the second start has another outcome: " + juce::String (nameOf (second.outcome)) + ", " + second.problem)
                  .toRawUTF8(),
              check);
    if (second.problem.isNotEmpty() != check.problem.isNotEmpty() && check.outcome == Outcome::readOnly)
        fail ("the second start judges the read-only file otherwise", check);
    if (! sameValues (second.properties, check.properties))
        fail ("the second start has other values", check);
    if (bytesOf (second.startedWith) != bytesOf (check.startedWith))
        fail ("the second start starts with other bytes", check);
    if (contentsOf (scratch) != beforeSecond)
        fail ("the second start changed the folder", check);

    // The last good copy alone brings the same values back.
    if (! check.startedWith.isEmpty() && check.outcome != Outcome::readOnly)
    {
        file.deleteFile();
        const auto fromCopy = vorrels::files::prepareSettingsFile (file);
        if (fromCopy.outcome != Outcome::restoredMissing || ! sameValues (fromCopy.properties, check.properties)
            || bytesOf (file) != bytesOf (check.startedWith))
            fail ("the last good copy does not bring the same values back", check);
    }

    return 0;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // A folder of this process's own (fuzzing processes run side by side), in JUCE's temporary folder:
    // /var/tmp, a plain disk folder like the one the settings live in.
    scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("vorrels-startfuzz-" + juce::String (::getpid()));
    std::atexit ([] { scratch.deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return runOneStart (data, size);
}

#include "core/SettingsFileCheck.h"

#include "core/BoundedFileRead.h"
#include "core/SafeFileWrite.h"
#include "core/SafeXml.h"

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

/** The wrapper parses the stored audio set-up again with parseXML: it must pass the gate too. Text that
    is not XML is harmless (the parser rejects it at once). */
juce::String findAudioSetupProblem (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    const auto utf8 = text.toStdString();
    XmlRefusal refusal = XmlRefusal::none;
    parseXmlSafely (utf8.data(), utf8.size(), settingsFileLimits(), &refusal);

    if (refusal == XmlRefusal::none || refusal == XmlRefusal::malformed)
        return {};

    return "its stored audio set-up is damaged or hostile";
}

juce::String readAndCheck (const juce::File& file, juce::MemoryBlock& bytes)
{
    switch (readRegularFile (file, settingsFileLimits().maxBytes, bytes))
    {
        case FileReadOutcome::read:       return findSettingsProblem (bytes.getData(), bytes.getSize());
        case FileReadOutcome::notAFile:   return "it is not a settings file";
        case FileReadOutcome::tooLarge:   return describe (XmlRefusal::tooLarge);
        case FileReadOutcome::unreadable: break;
    }
    return describe (XmlRefusal::unreadable);
}

/** Keeps the file that just passed as the last good copy (only when it differs from the one kept). */
void keepAsBackup (const juce::File& settingsFile, const juce::MemoryBlock& bytes)
{
    if (bytes.isEmpty())
        return;

    const auto backup = backupFileFor (settingsFile);
    juce::MemoryBlock kept;
    if (backup.getSize() == (juce::int64) bytes.getSize() && backup.loadFileAsData (kept) && kept == bytes)
        return;

    replaceFileSafely (backup, bytes.getData(), bytes.getSize()); // a failure leaves the older copy
}
} // namespace

juce::String findSettingsProblem (const void* data, size_t numBytes)
{
    XmlRefusal refusal = XmlRefusal::none;
    auto doc = parseXmlSafely (static_cast<const char*> (data), numBytes, settingsFileLimits(), &refusal);

    if (doc == nullptr)
        return describe (refusal == XmlRefusal::none ? XmlRefusal::malformed : refusal);

    if (! doc->hasTagName ("PROPERTIES"))
        return "it is not a settings file";

    for (auto* value : doc->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = value->getStringAttribute ("name");

        if (name.equalsIgnoreCase ("filterState"))
            if (auto problem = findStateBlockProblem (storedValue (*value)); problem.isNotEmpty())
                return problem;

        if (name.equalsIgnoreCase ("audioSetup"))
            if (auto problem = findAudioSetupProblem (storedValue (*value)); problem.isNotEmpty())
                return problem;
    }

    return {};
}

juce::String findSettingsFileProblem (const juce::File& file)
{
    if (! file.exists())
        return {};

    juce::MemoryBlock bytes;
    return readAndCheck (file, bytes);
}

juce::File backupFileFor (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".backup");
}

juce::File damagedNameFor (const juce::File& file, juce::Time when)
{
    const auto base = file.getFileName() + ".damaged-" + when.formatted ("%Y-%m-%d-%H%M%S");
    auto candidate = file.getSiblingFile (base);

    for (int n = 2; candidate.exists(); ++n)
        candidate = file.getSiblingFile (base + "-" + juce::String (n));

    return candidate;
}

SettingsFileCheck prepareSettingsFile (const juce::File& settingsFile)
{
    SettingsFileCheck check;
    check.file = settingsFile;

    if (! settingsFile.existsAsFile())
        return check;

    juce::MemoryBlock bytes;
    check.problem = readAndCheck (settingsFile, bytes);

    if (check.problem.isEmpty())
    {
        keepAsBackup (settingsFile, bytes);
        return check;
    }

    const auto aside = damagedNameFor (settingsFile);
    if (! settingsFile.moveFileTo (aside))
    {
        check.outcome = SettingsFileCheck::Outcome::unreadable;
        return check;
    }
    check.movedAside = aside;

    const auto backup = backupFileFor (settingsFile);
    if (backup.existsAsFile())
    {
        juce::MemoryBlock good;
        if (readAndCheck (backup, good).isEmpty())
        {
            if (replaceFileSafely (settingsFile, good.getData(), good.getSize()).wasOk())
            {
                check.outcome = SettingsFileCheck::Outcome::restoredBackup;
                return check;
            }
        }
        else
        {
            backup.moveFileTo (damagedNameFor (backup)); // never offered again, never deleted
        }
    }

    check.outcome = SettingsFileCheck::Outcome::startedWithDefaults;
    return check;
}

juce::String SettingsFileCheck::userMessageTitle() const
{
    return outcome == Outcome::good ? juce::String() : juce::String ("Settings file damaged");
}

juce::String SettingsFileCheck::userMessage() const
{
    const auto why = "Vorrels could not read its settings file safely: " + problem + ".\n\n";

    switch (outcome)
    {
        case Outcome::good:
            return {};
        case Outcome::restoredBackup:
            return why + "It started with the last good copy of your settings. The damaged file was kept as:\n"
                   + movedAside.getFullPathName();
        case Outcome::startedWithDefaults:
            return why + "It started with default settings. The old file was kept as:\n"
                   + movedAside.getFullPathName();
        case Outcome::unreadable:
            return why + "It could not move the file aside either, so it started with default settings and "
                         "will not save them. The file is:\n"
                   + file.getFullPathName();
    }
    return {};
}
} // namespace vorrels::core

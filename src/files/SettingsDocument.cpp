#include "files/SettingsDocument.h"

#include "files/SafeXml.h"
#include "files/StateBlock.h"
#include "files/XmlText.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace vorrels::files
{
namespace
{
juce::String describe (XmlRefusal refusal)
{
    switch (refusal)
    {
        case XmlRefusal::none:        return {};
        case XmlRefusal::tooLarge:    return "it is far larger (or holds far more escaped characters or names) than any settings file Vorrels writes";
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

/** A stored value that is XML our reader accepts (null when it is not such XML). */
std::unique_ptr<juce::XmlElement> parseStoredXml (const juce::String& text)
{
    if (! text.trimStart().startsWithChar ('<'))
        return {};

    const auto utf8 = text.toStdString();
    return parseXmlSafely (utf8.data(), utf8.size(), settingsFileLimits());
}

/** XML text as JUCE's writer prints it, without the numeric references XML 1.0 has no character for: the
    writer turns a control character in a device's or a port's name into "&#1;", which no reader takes. */
juce::String withoutUnholdableReferences (const juce::String& xml)
{
    juce::String out;
    int start = 0;
    for (int at = xml.indexOf ("&#"); at >= 0; at = xml.indexOf (at + 2, "&#"))
    {
        const auto end = xml.indexOfChar (at, ';');
        if (end < 0)
            break;

        const auto digits = xml.substring (at + 2, end);
        const bool hex = digits.startsWithIgnoreCase ("x");
        const auto number = hex ? digits.substring (1) : digits;
        if (number.isEmpty() || number.length() > 8 || ! number.containsOnly (hex ? "0123456789abcdefABCDEF" : "0123456789"))
            continue;

        // At most eight digits: the value fits 32 bits either way.
        if (! isXmlCharacter ((juce::uint32) (hex ? number.getHexValue64() : number.getLargeIntValue())))
        {
            out << xml.substring (start, at);
            start = end + 1;
        }
    }
    return out + xml.substring (start);
}

/** A stored value as the document can hold it: XML our reader accepts once what XML cannot hold is left
    out, or plain text without such characters. */
std::unique_ptr<juce::XmlElement> storableXml (const juce::String& value)
{
    if (auto xml = parseStoredXml (value))
        return xml;
    if (! value.trimStart().startsWithChar ('<'))
        return {};
    return parseStoredXml (withoutUnholdableReferences (textXmlCanHold (value)));
}

juce::String asStoredXml (const juce::XmlElement& xml)
{
    return xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** What the wrapper does with a stored state: decodes it and gives it to the processor, which reads it
    with the one block reader. A block that is not ours is ignored by the processor, as here. */
juce::String findStateBlockProblem (const juce::String& encoded)
{
    if (encoded.isEmpty())
        return {};

    juce::MemoryBlock block;
    if (! decodeStoredStateBlock (encoded, block))
        return "its stored sound has an impossible size";

    auto reason = StateBlockRefusal::none;
    parseStateBlock (block.getData(), block.getSize(), reason);
    if (reason == StateBlockRefusal::damaged || reason == StateBlockRefusal::tooLarge)
        return "its stored sound is damaged or hostile";
    return {};
}

/** The wrapper parses the stored audio set-up again with JUCE's parser: only XML our reader accepts may
    be there (it is then held as JUCE's writer prints our tree). */
juce::String findAudioSetupProblem (const juce::String& text)
{
    if (text.isEmpty() || parseStoredXml (text) != nullptr)
        return {};
    return "its stored audio set-up is damaged or hostile";
}

bool isWhitespaceText (const juce::XmlElement& e)
{
    return e.isTextElement() && e.getText().trim().isEmpty();
}

/** The document's keys and values without the check that its canonical form reads back. */
SettingsDocument readStructure (const void* data, size_t numBytes)
{
    SettingsDocument document;
    XmlRefusal refusal = XmlRefusal::none;
    bool droppedMarkup = false;
    const auto doc = parseXmlSafely (static_cast<const char*> (data), numBytes, settingsFileLimits(), &refusal,
                                     &droppedMarkup);
    if (doc == nullptr)
    {
        document.problem = describe (refusal == XmlRefusal::none ? XmlRefusal::malformed : refusal);
        return document;
    }

    if (! doc->hasTagName ("PROPERTIES"))
    {
        document.problem = "it is not a settings file";
        return document;
    }

    document.dropsSomething = droppedMarkup || doc->getNumAttributes() > 0;

    // Looked up in a map, not in the StringPairArray (whose every look-up walks all its keys).
    std::map<juce::String, juce::String> values;
    for (auto* e : doc->getChildIterator())
    {
        if (isWhitespaceText (*e))
            continue;

        const auto name = e->getStringAttribute ("name");
        if (! e->hasTagName ("VALUE") || name.isEmpty())
        {
            document.dropsSomething = true;
            continue;
        }

        const auto hasValueAttribute = e->hasAttribute ("val");
        int children = 0;
        for (auto* child : e->getChildIterator())
            if (! isWhitespaceText (*child))
                ++children;

        if (e->getNumAttributes() != 1 + (hasValueAttribute ? 1 : 0) || children > 1
            || (children == 1 && (hasValueAttribute || e->getFirstChildElement() == nullptr))
            || values.count (name) > 0)
            document.dropsSomething = true;

        auto value = storedValue (*e);

        if (name.equalsIgnoreCase ("filterState"))
            document.problem = findStateBlockProblem (value);
        else if (name.equalsIgnoreCase ("audioSetup"))
            document.problem = findAudioSetupProblem (value);
        if (document.problem.isNotEmpty())
            return document;

        if (auto xml = parseStoredXml (value))
            value = asStoredXml (*xml);

        values[name] = value;
    }

    // More keys than a file may hold: ours first, then foreign ones in key order; the rest is left out.
    if ((int) values.size() > maximumSettingsKeys)
    {
        std::map<juce::String, juce::String> kept;
        for (const bool own : { true, false })
            for (const auto& [key, value] : values)
                if (isOwnSettingsKey (key) == own && (int) kept.size() < maximumSettingsKeys)
                    kept.emplace (key, value);

        for (const auto& entry : values)
            if (kept.count (entry.first) == 0)
                document.leftOut.add (entry.first);
        document.dropsSomething = true;
        values = std::move (kept);
    }

    document.properties.addMap (values);
    return document;
}

/** Why bytes that failed settingsBytesToWrite cannot be used, as a clause of a refusal. */
juce::String whyNotReadBack (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() > settingsFileLimits().maxBytes)
        return describe (XmlRefusal::tooLarge);
    const auto refused = readStructure (bytes.getData(), bytes.getSize());
    if (refused.problem.isNotEmpty())
        return "once written again, " + refused.problem;
    if (! refused.leftOut.isEmpty())
        return "it holds far more settings than Vorrels keeps";
    return "its values would not read back as they are";
}

juce::StringPairArray withKeys (const juce::StringPairArray& properties, const std::vector<int>& own,
                                const std::vector<int>& foreign, size_t foreignKept)
{
    std::map<juce::String, juce::String> chosen;
    for (const auto i : own)
        chosen.emplace (properties.getAllKeys()[i], properties.getAllValues()[i]);
    for (size_t k = 0; k < foreignKept; ++k)
        chosen.emplace (properties.getAllKeys()[foreign[k]], properties.getAllValues()[foreign[k]]);

    juce::StringPairArray result (false);
    result.addMap (chosen);
    return result;
}

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}
} // namespace

bool isOwnSettingsKey (const juce::String& key)
{
    for (const auto* own : { "audioSetup", "shouldMuteInput", "filterState", "windowX", "windowY", "lastStateFile",
                             "displayScale" })
        if (key.equalsIgnoreCase (own))
            return true;
    return key.startsWithIgnoreCase ("fav_");
}

juce::String cannotBeReadProblem()
{
    return describe (XmlRefusal::unreadable);
}

juce::String settingsDocumentText (const juce::StringPairArray& properties)
{
    const auto& keys = properties.getAllKeys();
    const auto& values = properties.getAllValues();

    // In key order: the same properties always make the same bytes, whatever order they were set in.
    std::vector<int> order ((size_t) keys.size());
    std::iota (order.begin(), order.end(), 0);
    std::sort (order.begin(), order.end(), [&keys] (int a, int b) { return keys[a] < keys[b]; });

    // Built from the last key back: XmlElement's own append walks every child, a prepend does not.
    juce::XmlElement doc ("PROPERTIES");
    for (auto it = order.rbegin(); it != order.rend(); ++it)
    {
        const auto i = *it;
        auto* e = new juce::XmlElement ("VALUE");
        e->setAttribute ("name", keys[i]);

        // A value that is XML is stored as such (as PropertiesFile does), when our reader accepts it.
        // Whatever XML 1.0 cannot hold is left out, so that every save reads back.
        if (auto child = storableXml (values[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", textXmlCanHold (values[i]));

        doc.prependChildElement (e);
    }

    return doc.toString();
}

juce::Result settingsBytesToWrite (const juce::StringPairArray& properties, juce::MemoryBlock& bytes)
{
    bytes = bytesOf (settingsDocumentText (properties));

    if (bytes.getSize() > settingsFileLimits().maxBytes)
        return juce::Result::fail ("The settings have grown larger than Vorrels can read back, so they are not "
                                   "written over the file.");

    const auto readBack = readStructure (bytes.getData(), bytes.getSize());
    if (readBack.problem.isNotEmpty())
        return juce::Result::fail ("The next start would refuse these settings (" + readBack.problem
                                   + "), so they are not written over the file.");
    if (! readBack.leftOut.isEmpty())
        return juce::Result::fail ("The settings hold more keys than Vorrels keeps, so they are not written over "
                                   "the file.");

    if (bytesOf (settingsDocumentText (readBack.properties)) != bytes)
        return juce::Result::fail ("These settings would not read back as they are, so they are not written over "
                                   "the file.");

    return juce::Result::ok();
}

juce::Result fitSettingsForWriting (const juce::StringPairArray& properties, WritableSettings& fitted)
{
    fitted = {};
    if (settingsBytesToWrite (properties, fitted.bytes).wasOk())
    {
        fitted.properties = properties;
        return juce::Result::ok();
    }

    // A value that cannot be written back even alone (nested too deep once written as JUCE writes it)
    // costs only itself.
    std::vector<int> own, foreign;
    for (int i = 0; i < properties.size(); ++i)
    {
        juce::StringPairArray alone (false);
        alone.set (properties.getAllKeys()[i], properties.getAllValues()[i]);
        juce::MemoryBlock bytes;
        if (settingsBytesToWrite (alone, bytes).failed())
            fitted.leftOut.add (properties.getAllKeys()[i]);
        else
            (isOwnSettingsKey (properties.getAllKeys()[i]) ? own : foreign).push_back (i);
    }

    // The rest outgrows a file's limits only together: ours always, then as many foreign keys, in key
    // order, as fit. Each key only adds to the size, the keys and the names, so the most that fit is
    // found by halving.
    const auto& keys = properties.getAllKeys();
    std::sort (foreign.begin(), foreign.end(), [&keys] (int a, int b) { return keys[a] < keys[b]; });

    auto attempt = [&] (size_t foreignKept)
    {
        auto chosen = withKeys (properties, own, foreign, foreignKept);
        juce::MemoryBlock bytes;
        const auto result = settingsBytesToWrite (chosen, bytes);
        if (result.wasOk() || foreignKept == 0)
        {
            fitted.properties = std::move (chosen);
            fitted.bytes = std::move (bytes);
        }
        return result;
    };

    auto fits = std::min (foreign.size(), (size_t) std::max (0, maximumSettingsKeys - (int) own.size()));
    if (attempt (fits).failed())
    {
        if (const auto ours = attempt (0); ours.failed())
        {
            fitted.leftOut.clear();
            return ours;
        }

        // attempt (low) succeeded, attempt (high) failed.
        size_t low = 0, high = fits;
        while (high - low > 1)
        {
            const auto middle = low + (high - low) / 2;
            (attempt (middle).wasOk() ? low : high) = middle;
        }
        fits = low;
        attempt (fits);
    }

    for (auto k = fits; k < foreign.size(); ++k)
        fitted.leftOut.add (keys[foreign[k]]);
    fitted.leftOut.sort (false);
    return juce::Result::ok();
}

SettingsDocument readSettingsDocument (const void* data, size_t numBytes)
{
    auto document = readStructure (data, numBytes);
    if (document.problem.isNotEmpty())
        return document;

    // Whatever is accepted here is written in its canonical form: that form must be accepted as it is by
    // the next start, with the same values. What it cannot hold is left out (and the original kept).
    WritableSettings fitted;
    if (fitSettingsForWriting (document.properties, fitted).failed())
    {
        document.problem = whyNotReadBack (fitted.bytes);
        document.properties.clear();
        document.leftOut.clear();
        return document;
    }

    document.properties = std::move (fitted.properties);
    document.canonical = std::move (fitted.bytes);
    if (! fitted.leftOut.isEmpty())
    {
        document.leftOut.addArray (fitted.leftOut);
        document.leftOut.sort (false);
        document.dropsSomething = true;
    }
    return document;
}
} // namespace vorrels::files

#include "presets/UserPresetFiles.h"

#include "core/PluginProcessor.h"
#include "files/UserFiles.h"
#include "files/SafeXml.h"
#include "files/XmlText.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace vorrels::presets
{
namespace
{
// Long enough for any sensible name, short enough that folder + name stays within path limits.
constexpr int maximumStemLength = 100;

// A Linux file name holds 255 bytes, and the hidden temporary file a save writes beside the target
// adds 16 to the stem ("." + "_temp" + 6 letters or digits + ".xml"): the stem keeps to the rest (two
// bytes to spare), so a long name in a multi-byte script still saves.
constexpr size_t maximumStemBytes = 255 - 18;

/** Letter or digit of any script, whatever the process locale is (JUCE 7's test asks the C library
    under the current locale, which in the default "C" locale knows only ASCII). */
bool isLetterOrDigitOfAnyScript (juce::juce_wchar c)
{
    if (c < 0x80)
        return juce::CharacterFunctions::isLetterOrDigit ((char) c);

    static const locale_t unicodeLocale = newlocale (LC_CTYPE_MASK, "C.UTF-8", (locale_t) nullptr);
    if (unicodeLocale != (locale_t) nullptr)
        return iswalnum_l ((wint_t) c, unicodeLocale) != 0;

    // Without a Unicode character table, keep what is beyond Latin-1's controls and punctuation.
    return c >= 0xc0 && c != 0xd7 && c != 0xf7;
}
} // namespace

juce::File userPresetFolder()
{
    // Beside the settings file, under the home folder's own bytes (JUCE's reading of HOME mangles a name
    // that is not UTF-8).
    return files::homeFolder().getChildFile (".config").getChildFile ("Vorrels").getChildFile ("User");
}

juce::String sanitisePresetFileName (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return "preset";

    juce::String stem;
    int length = 0;
    size_t bytes = 0;
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty() && length < maximumStemLength; ++length)
    {
        const auto c = p.getAndAdvance();
        const bool keep = isLetterOrDigitOfAnyScript (c) || c == ' ' || c == '-' || c == '.'
                          || c == '_';
        const auto kept = keep ? c : (juce::juce_wchar) '_';

        // Whole characters only: the stem ends before the first one that would pass the budget.
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor (kept);
        if (bytes > maximumStemBytes)
            break;

        stem += kept;
    }

    // A leading dot would hide the file (or name "." and ".."); trailing dots and spaces are dropped
    // by some file systems, which would make two names share one file.
    stem = stem.trimEnd().trimCharactersAtEnd (".");
    while (stem.startsWithChar ('.'))
        stem = "_" + stem.substring (1);

    return stem.isEmpty() ? juce::String ("preset") : stem;
}

juce::Result writePresetFile (const juce::XmlElement& xml, const juce::File& target)
{
    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    const auto text = xml.toString (format).replace ("\r\n", "\n").replace ("\n", "\r\n");

    // A link in the preset folder is written through only when it leads to a file in that folder: one
    // left by an unpacked archive must not make a save overwrite another file of the user's.
    // A link that leads nowhere is refused below, with what is wrong with it.
    const auto path = files::resolvePath (target);
    if (path.viaLink && path.real != juce::File() && ! files::liesInside (path, target.getParentDirectory()))
        return juce::Result::fail ("Could not save \"" + files::shownName (target.getFileName()) + "\": it is a link to "
                                   + files::shownPath (path.real) + ", outside the preset folder, so it is left as it is.");

    return files::replaceFileSafely (path, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> readPresetFile (const juce::File& file, juce::String* problem)
{
    // Read as the user's files are: as root, never through what root does not own.
    auto reason = files::XmlRefusal::none;
    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock bytes;
    juce::String unreachable;
    switch (files::readNamedFile (file, files::presetFileLimits().maxBytes, bytes, unreachable))
    {
        case files::FileReadOutcome::read:
            xml = files::parseXmlSafely (static_cast<const char*> (bytes.getData()), bytes.getSize(),
                                         files::presetFileLimits(), &reason);
            break;
        case files::FileReadOutcome::tooLarge:   reason = files::XmlRefusal::tooLarge; break;
        case files::FileReadOutcome::notAFile:
        case files::FileReadOutcome::unreadable: reason = files::XmlRefusal::unreadable; break;
    }

    if (unreachable.isNotEmpty())
    {
        if (problem != nullptr)
            *problem = "Not loaded: \"" + file.getFileName() + "\": " + unreachable + ".";
        return {};
    }

    juce::String words;
    switch (reason)
    {
        case files::XmlRefusal::none:
            if (! xml->hasTagName ("PARAMS"))
                words = "is not a preset";
            break;
        case files::XmlRefusal::tooLarge:   words = "is too large for a preset"; break;
        case files::XmlRefusal::unreadable: words = "could not be read"; break;
        case files::XmlRefusal::badEncoding:
        case files::XmlRefusal::declaration:
        case files::XmlRefusal::tooDeep:
        case files::XmlRefusal::malformed:  words = "is damaged"; break;
    }

    if (words.isEmpty())
        return xml;

    if (problem != nullptr)
        *problem = "Not loaded: \"" + files::shownName (file.getFileName()) + "\" " + words + ".";
    return {};
}

juce::String presetNameForFile (const juce::XmlElement& xml, const juce::File& file)
{
    // A file name on Linux may hold any character but "/" and the zero byte.
    const auto name = xml.hasAttribute ("displayName") ? xml.getStringAttribute ("displayName")
                                                       : file.getFileNameWithoutExtension();
    return files::storableName (name).substring (0, VorrelsAudioProcessor::maximumNameLength);
}
} // namespace vorrels::presets

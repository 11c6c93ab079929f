// libFuzzer target for the XML reader (core/SafeXml).
//
// The first byte of an input chooses: bit 0 the limits (even: a preset or state block, odd: the
// settings file), bit 1 the writer's format (indented, or one line). The rest is the text.
//
// Besides "no crash, no hang" (AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's -timeout),
// every text the reader accepts must hold this: written out by JUCE's writer and parsed again by JUCE's
// own parser on a thread with a small stack, it gives the same tree; read again by our reader, it gives
// the same tree too. JUCE's parser then only ever meets text of that kind.

#include "core/SafeXml.h"
#include "support/XmlTrees.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail (const char* what, const juce::String& written)
{
    std::fprintf (stderr, "\n*** %s\n--- JUCE's writer wrote:\n%s\n---\n", what, written.toRawUTF8());
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto choice = data[0];
    const auto* text = reinterpret_cast<const char*> (data + 1);
    const auto textBytes = size - 1;
    const auto limits = (choice & 1) != 0 ? vorrels::core::settingsFileLimits() : vorrels::core::presetFileLimits();

    auto reason = vorrels::core::XmlRefusal::none;
    const auto xml = vorrels::core::parseXmlSafely (text, textBytes, limits, &reason);

    if ((xml != nullptr) != (reason == vorrels::core::XmlRefusal::none))
        fail ("a tree and a refusal disagree", {});

    if (vorrels::core::checkXmlText (text, textBytes, limits) != reason)
        fail ("checkXmlText and parseXmlSafely disagree", {});

    if (xml == nullptr)
        return 0;

    auto format = juce::XmlElement::TextFormat();
    if ((choice & 2) != 0)
        format = format.singleLine();

    const auto written = xml->toString (format);

    const auto reparsed = vorrels::test::parseWithJuceOnSmallStack (written);
    if (reparsed == nullptr)
        fail ("JUCE's parser refused what JUCE's writer wrote", written);

    if (const auto* difference = vorrels::test::differenceBetween (*xml, *reparsed))
        fail (difference, written);

    // The writer's references make the text longer than what was read: only the size limit is lifted.
    const auto writtenUtf8 = written.toStdString();
    const vorrels::core::XmlLimits anySize { writtenUtf8.size(), limits.maxDepth, limits.maxDistinctNames };
    const auto readAgain = vorrels::core::parseXmlSafely (writtenUtf8.data(), writtenUtf8.size(), anySize);
    if (readAgain == nullptr)
        fail ("the reader refused what JUCE's writer wrote of its tree", written);

    if (const auto* difference = vorrels::test::differenceBetween (*xml, *readAgain))
        fail (difference, written);

    return 0;
}

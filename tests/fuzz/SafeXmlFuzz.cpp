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

#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace
{
constexpr size_t smallStackBytes = 256 * 1024;

[[noreturn]] void fail (const char* what, const juce::String& written)
{
    std::fprintf (stderr, "\n*** %s\n--- JUCE's writer wrote:\n%s\n---\n", what, written.toRawUTF8());
    std::abort();
}

/** Compares two trees with a stack of its own: tag names, attributes in order, text. */
const char* differenceBetween (const juce::XmlElement& first, const juce::XmlElement& second)
{
    std::vector<std::pair<const juce::XmlElement*, const juce::XmlElement*>> pending { { &first, &second } };

    while (! pending.empty())
    {
        const auto [a, b] = pending.back();
        pending.pop_back();

        if (a->isTextElement() != b->isTextElement())
            return "a text element against an element";

        if (a->isTextElement())
        {
            if (a->getText() != b->getText())
                return "different text";
            continue;
        }

        if (a->getTagName() != b->getTagName())
            return "different tag names";

        if (a->getNumAttributes() != b->getNumAttributes())
            return "different numbers of attributes";

        for (int i = 0; i < a->getNumAttributes(); ++i)
            if (a->getAttributeName (i) != b->getAttributeName (i) || a->getAttributeValue (i) != b->getAttributeValue (i))
                return "different attributes";

        if (a->getNumChildElements() != b->getNumChildElements())
            return "different numbers of children";

        for (auto* x = a->getFirstChildElement(), *y = b->getFirstChildElement(); x != nullptr;
             x = x->getNextElement(), y = y->getNextElement())
            pending.emplace_back (x, y);
    }

    return nullptr;
}

struct JuceParse
{
    const juce::String* text;
    std::unique_ptr<juce::XmlElement> result;
};

/** juce::parseXML on a thread whose stack is small: a parse that recurses with the input overflows it. */
std::unique_ptr<juce::XmlElement> parseWithJuceOnSmallStack (const juce::String& text)
{
    JuceParse job { &text, {} };

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, smallStackBytes);

    pthread_t thread;
    const auto started = pthread_create (&thread, &attributes, [] (void* arg) -> void*
    {
        auto* parse = static_cast<JuceParse*> (arg);
        parse->result = juce::parseXML (*parse->text);
        return nullptr;
    }, &job);
    pthread_attr_destroy (&attributes);

    if (started != 0)
        std::abort();

    pthread_join (thread, nullptr);
    return std::move (job.result);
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

    const auto reparsed = parseWithJuceOnSmallStack (written);
    if (reparsed == nullptr)
        fail ("JUCE's parser refused what JUCE's writer wrote", written);

    if (const auto* difference = differenceBetween (*xml, *reparsed))
        fail (difference, written);

    // The writer's references make the text longer than what was read: only the depth limit applies.
    const auto writtenUtf8 = written.toStdString();
    const vorrels::core::XmlLimits anySize { writtenUtf8.size(), limits.maxDepth };
    const auto readAgain = vorrels::core::parseXmlSafely (writtenUtf8.data(), writtenUtf8.size(), anySize);
    if (readAgain == nullptr)
        fail ("the reader refused what JUCE's writer wrote of its tree", written);

    if (const auto* difference = differenceBetween (*xml, *readAgain))
        fail (difference, written);

    return 0;
}

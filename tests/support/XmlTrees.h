#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

#include <pthread.h>

namespace vorrels::test
{
/** What differs between two trees (tag names, attributes in order, text), or null when nothing does.
    Walks with a stack of its own, so a deep tree cannot overflow the thread's stack. */
inline const char* differenceBetween (const juce::XmlElement& first, const juce::XmlElement& second)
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

        for (auto *x = a->getFirstChildElement(), *y = b->getFirstChildElement(); x != nullptr;
             x = x->getNextElement(), y = y->getNextElement())
            pending.emplace_back (x, y);
    }

    return nullptr;
}

/** juce::parseXML on a thread with a 256 KiB stack: a parse that recurses with its input overflows it.
    Null when JUCE's parser refuses the text. */
inline std::unique_ptr<juce::XmlElement> parseWithJuceOnSmallStack (const juce::String& text)
{
    struct Job
    {
        const juce::String* text;
        std::unique_ptr<juce::XmlElement> result;
    } job { &text, {} };

    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, 256 * 1024);

    pthread_t thread;
    const auto started = pthread_create (&thread, &attributes, [] (void* arg) -> void*
    {
        auto* parse = static_cast<Job*> (arg);
        parse->result = juce::parseXML (*parse->text);
        return nullptr;
    }, &job);
    pthread_attr_destroy (&attributes);

    if (started != 0)
        return {};

    pthread_join (thread, nullptr);
    return std::move (job.result);
}
} // namespace vorrels::test

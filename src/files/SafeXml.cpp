#include "files/SafeXml.h"

#include "files/BoundedFileRead.h"

#include <expat.h>

#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorrels::files
{
namespace
{
constexpr size_t oneMiB = 1024 * 1024;

/** JUCE's parser (which still reads what JUCE's own writer wrote: PropertiesFile, the wrapper's audio
    set-up) copies an attribute's whole value again for each reference in it, and its writer escapes
    every character outside printable ASCII. The budget for that copying, over the whole document: tens
    of milliseconds at worst. Our values hold a handful of references. */
constexpr size_t maxBytesCopiedByJuce = 64 * oneMiB;

bool isAllowedCodePoint (juce::uint32 c) noexcept
{
    return c != 0 && c <= 0x10ffff && (c < 0xd800 || c > 0xdfff);
}

/** Strict UTF-8: no overlong forms, surrogates, values past U+10FFFF or zero bytes, and no sequence
    cut off by the end of the text. The parser is told the text is UTF-8 whatever it declares, so
    another encoding (UTF-16, Latin-1) is refused here with its own reason. */
XmlRefusal checkEncoding (const unsigned char* p, size_t numBytes) noexcept
{
    for (size_t i = 0; i < numBytes;)
    {
        const juce::uint32 lead = p[i];
        if (lead == 0)
            return XmlRefusal::badEncoding;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 c = 0, smallest = 0;
        if ((lead & 0xe0) == 0xc0)      { extra = 1; c = lead & 0x1f; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { extra = 2; c = lead & 0x0f; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { extra = 3; c = lead & 0x07; smallest = 0x10000; }
        else return XmlRefusal::badEncoding;

        if (numBytes - i - 1 < extra)
            return XmlRefusal::badEncoding;

        for (size_t k = 1; k <= extra; ++k)
        {
            const juce::uint32 next = p[i + k];
            if ((next & 0xc0) != 0x80)
                return XmlRefusal::badEncoding;
            c = (c << 6) | (next & 0x3f);
        }

        if (c < smallest || ! isAllowedCodePoint (c))
            return XmlRefusal::badEncoding;

        i += 1 + extra;
    }

    return XmlRefusal::none;
}

/** Names JUCE's parser reads the same in every locale: ASCII letters, digits and "_-:." (it asks the
    C library about any other letter). Every name in our files is of this kind. */
bool isPlainName (const XML_Char* name) noexcept
{
    for (auto* p = name; *p != 0; ++p)
    {
        const auto c = static_cast<unsigned char> (*p);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (! letter && ! (other && p != name))
            return false;
    }
    return *name != 0;
}

/** How many characters of a value JUCE's writer turns into references: all but printable ASCII and
    the few it writes as they are. */
size_t countEscapedByJuceWriter (const char* utf8) noexcept
{
    size_t count = 0;
    for (auto* p = reinterpret_cast<const unsigned char*> (utf8); *p != 0; ++p)
    {
        const auto c = *p;
        if ((c & 0xc0) == 0x80)
            continue; // inside a multi-byte character, counted at its lead byte
        const bool writtenAsItIs = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                   || (c != 0 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", c) != nullptr);
        if (! writtenAsItIs)
            ++count;
    }
    return count;
}

/** JUCE's writer keeps a carriage return in text as it is, and JUCE's parser reads it back as a line
    feed (a carriage return and a line feed as one line feed): the tree holds what will be read back.
    One pass over the bytes; String::replace would copy the whole text again at each match. */
void foldCarriageReturns (std::string& text)
{
    size_t kept = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text[kept++] = text[i] == '\r' ? '\n' : text[i];
    }
    text.resize (kept);
}

/**
    Builds a juce::XmlElement tree from expat's events, with no recursion: the open elements are a
    stack, and each keeps its children in a vector until its end tag (XmlElement's own append walks the
    whole list of children, so a long list would cost the square of its length). Everything per
    element and per name is linear in the text: each distinct name is looked up in JUCE's string pool
    once, and the pool is never given more of them than the limit.

    The tree is the one JUCE's parser would make from JUCE's writer's text of it: adjacent text (also
    across comments and CDATA) is one text element, text of white space only is dropped, a carriage
    return in text is a line feed. Comments and processing instructions are dropped. An element holding
    both text and elements, and a name JUCE's parser might read otherwise, are refused.
*/
class TreeBuilder
{
public:
    TreeBuilder (XML_Parser p, const XmlLimits& l) : parser (p), limits (l)
    {
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characterData);
        // Any document type at all is refused at its start, before its internal subset; entity
        // declarations are refused too should one ever be reported. Parameter entities are never
        // parsed and no external entity handler is set, so nothing outside the text is ever loaded.
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
        XML_SetEntityDeclHandler (parser, entityDeclaration);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetXmlDeclHandler (parser, xmlDeclaration);
        XML_SetCommentHandler (parser, droppedMarkup);
        XML_SetProcessingInstructionHandler (parser, droppedInstruction);
    }

    /** Whether the text held a comment or a processing instruction, which the tree leaves out. */
    bool droppedAnyMarkup() const noexcept { return dropped; }

    XmlRefusal parse (const char* data, size_t numBytes)
    {
        const auto status = XML_Parse (parser, data, (int) numBytes, XML_TRUE);

        if (refusal != XmlRefusal::none)
            return refusal;

        if (status != XML_STATUS_OK)
            return refusalFor (XML_GetErrorCode (parser));

        return root != nullptr ? XmlRefusal::none : XmlRefusal::malformed;
    }

    std::unique_ptr<juce::XmlElement> takeRoot() { return std::move (root); }

private:
    struct OpenElement
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
        bool holdsText = false, holdsElements = false;
    };

    static XmlRefusal refusalFor (XML_Error error) noexcept
    {
        if (error == XML_ERROR_NO_MEMORY)
            return XmlRefusal::tooLarge;

        if (error == XML_ERROR_UNDEFINED_ENTITY || error == XML_ERROR_PARAM_ENTITY_REF
            || error == XML_ERROR_RECURSIVE_ENTITY_REF || error == XML_ERROR_BINARY_ENTITY_REF
            || error == XML_ERROR_ATTRIBUTE_EXTERNAL_ENTITY_REF || error == XML_ERROR_EXTERNAL_ENTITY_HANDLING
            || error == XML_ERROR_AMPLIFICATION_LIMIT_BREACH)
            return XmlRefusal::declaration;

        if (error == XML_ERROR_PARTIAL_CHAR || error == XML_ERROR_UNKNOWN_ENCODING
            || error == XML_ERROR_INCORRECT_ENCODING)
            return XmlRefusal::badEncoding;

        return XmlRefusal::malformed;
    }

    void refuse (XmlRefusal why)
    {
        if (refusal == XmlRefusal::none)
            refusal = why;
        XML_StopParser (parser, XML_FALSE);
    }

    bool stopped() const noexcept { return refusal != XmlRefusal::none; }

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        if (open.empty())
        {
            root = std::move (child); // expat reports one document element only
            return;
        }

        auto& parent = open.back();
        (child->isTextElement() ? parent.holdsText : parent.holdsElements) = true;

        // Text beside elements: none of our files has it, and JUCE's one-line writer (which
        // PropertiesFile and copyXmlToBinary use) dereferences a null pointer on an element after text.
        if (parent.holdsText && parent.holdsElements)
            return refuse (XmlRefusal::malformed);

        parent.children.push_back (std::move (child));
    }

    void flushText()
    {
        if (text.empty())
            return;

        foldCarriageReturns (text);
        const auto content = juce::String::fromUTF8 (text.data(), (int) text.size());
        text.clear();

        if (content.containsNonWhitespaceChars() && ! open.empty())
            addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (content)));
    }

    void onStart (const XML_Char* name, const XML_Char** attributes)
    {
        if (stopped())
            return;

        flushText();
        if (stopped())
            return;

        if ((int) open.size() + 1 > limits.maxDepth)
            return refuse (XmlRefusal::tooDeep);

        const auto* tagName = pooledName (name);
        if (tagName == nullptr)
            return;

        auto element = std::make_unique<juce::XmlElement> (*tagName);

        int count = 0;
        for (auto** a = attributes; *a != nullptr; a += 2)
        {
            if (++count > maxAttributesPerElement)
                return refuse (XmlRefusal::tooLarge);

            const auto* attributeName = pooledName (a[0]);
            if (attributeName == nullptr)
                return;

            const auto valueBytes = std::strlen (a[1]);
            bytesCopiedByJuce += countEscapedByJuceWriter (a[1]) * valueBytes;
            if (bytesCopiedByJuce > maxBytesCopiedByJuce)
                return refuse (XmlRefusal::tooLarge);

            // Expat has refused repeated names, so each call adds one at the end, in document order.
            // (Each call walks the attributes set so far: the limit per element bounds that.)
            element->setAttribute (*attributeName, juce::String::fromUTF8 (a[1], (int) valueBytes));
        }

        open.push_back ({ std::move (element), {} });
    }

    /** The pooled name, or null when it is refused: a name JUCE's parser might read otherwise, or one
        more distinct name than the limit. Only names within the limit reach JUCE's pool. */
    const juce::Identifier* pooledName (const XML_Char* name)
    {
        key.assign (name);
        if (const auto known = names.find (key); known != names.end())
            return &known->second;

        if (! isPlainName (name))
        {
            refuse (XmlRefusal::malformed);
            return nullptr;
        }

        if ((int) names.size() >= limits.maxDistinctNames)
        {
            refuse (XmlRefusal::tooLarge);
            return nullptr;
        }

        // Elements of an unordered_map keep their place when it grows.
        return &names.emplace (key, juce::Identifier (juce::String::fromUTF8 (name))).first->second;
    }

    void onEnd()
    {
        if (stopped() || open.empty())
            return;

        flushText();
        if (stopped())
            return;

        auto closing = std::move (open.back());
        open.pop_back();

        // Prepending costs nothing; appending walks the list.
        for (auto child = closing.children.rbegin(); child != closing.children.rend(); ++child)
            closing.element->prependChildElement (child->release());

        addChild (std::move (closing.element));
    }

    void onText (const XML_Char* s, int length)
    {
        // Outside any element there is only white space (anything else is an error).
        if (! stopped() && ! open.empty())
            text.append (s, (size_t) length);
    }

    static void XMLCALL startElement (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<TreeBuilder*> (self)->onStart (name, attributes);
    }

    static void XMLCALL endElement (void* self, const XML_Char*)
    {
        static_cast<TreeBuilder*> (self)->onEnd();
    }

    static void XMLCALL characterData (void* self, const XML_Char* s, int length)
    {
        static_cast<TreeBuilder*> (self)->onText (s, length);
    }

    static void XMLCALL droppedMarkup (void* self, const XML_Char*)
    {
        static_cast<TreeBuilder*> (self)->dropped = true;
    }

    // An instruction is dropped, but its target is a name like any other.
    static void XMLCALL droppedInstruction (void* self, const XML_Char* target, const XML_Char*)
    {
        auto* builder = static_cast<TreeBuilder*> (self);
        builder->dropped = true;
        if (! isPlainName (target))
            builder->refuse (XmlRefusal::malformed);
    }

    static void XMLCALL startDoctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<TreeBuilder*> (self)->refuse (XmlRefusal::declaration);
    }

    // Expat takes any version number at all; XML 1.0 allows "1." and digits only.
    static void XMLCALL xmlDeclaration (void* self, const XML_Char* version, const XML_Char*, int)
    {
        const bool one = version != nullptr && version[0] == '1' && version[1] == '.' && version[2] != 0
                         && std::strspn (version + 2, "0123456789") == std::strlen (version + 2);
        if (! one)
            static_cast<TreeBuilder*> (self)->refuse (XmlRefusal::malformed);
    }

    static void XMLCALL entityDeclaration (void* self, const XML_Char*, int, const XML_Char*, int,
                                          const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<TreeBuilder*> (self)->refuse (XmlRefusal::declaration);
    }

    XML_Parser parser;
    const XmlLimits limits;
    std::vector<OpenElement> open;
    std::unique_ptr<juce::XmlElement> root;
    std::unordered_map<std::string, juce::Identifier> names; // every distinct name so far
    std::string key;  // the name looked up, kept to reuse its storage
    std::string text; // character data since the last tag, as UTF-8
    size_t bytesCopiedByJuce = 0;
    XmlRefusal refusal = XmlRefusal::none;
    bool dropped = false;
};

struct ParserDeleter
{
    void operator() (XML_Parser p) const noexcept { XML_ParserFree (p); }
};
} // namespace

XmlLimits presetFileLimits()
{
    // Real files use about a dozen names (the audio set-up a few dozen at most); 512 holds any
    // file of ours with room to spare and costs the pool little.
    return { oneMiB, 8, 512 };
}

XmlLimits settingsFileLimits()
{
    return { 4 * oneMiB, 16, 512 }; // names: as for presets
}

XmlRefusal checkXmlText (const char* data, size_t numBytes, const XmlLimits& limits)
{
    XmlRefusal reason = XmlRefusal::none;
    parseXmlSafely (data, numBytes, limits, &reason);
    return reason;
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes, const XmlLimits& limits,
                                                  XmlRefusal* reason)
{
    return parseXmlSafely (data, numBytes, limits, reason, nullptr);
}

std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes, const XmlLimits& limits,
                                                  XmlRefusal* reason, bool* droppedMarkup)
{
    auto finish = [reason] (XmlRefusal why, std::unique_ptr<juce::XmlElement> xml = {})
    {
        if (reason != nullptr)
            *reason = why;
        return xml;
    };

    if (numBytes > limits.maxBytes || numBytes > (size_t) std::numeric_limits<int>::max())
        return finish (XmlRefusal::tooLarge);

    if (data == nullptr || numBytes == 0)
        return finish (XmlRefusal::malformed);

    if (const auto refusal = checkEncoding (reinterpret_cast<const unsigned char*> (data), numBytes);
        refusal != XmlRefusal::none)
        return finish (refusal);

    // "UTF-8" overrides whatever encoding the text declares; expat skips a leading byte-order mark.
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser (XML_ParserCreate ("UTF-8"));
    if (parser == nullptr)
        return finish (XmlRefusal::tooLarge);

    TreeBuilder builder (parser.get(), limits);
    const auto refusal = builder.parse (data, numBytes);
    if (refusal != XmlRefusal::none)
        return finish (refusal);

    if (droppedMarkup != nullptr)
        *droppedMarkup = builder.droppedAnyMarkup();

    return finish (XmlRefusal::none, builder.takeRoot());
}

std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits,
                                                      XmlRefusal* reason)
{
    auto refuse = [reason] (XmlRefusal why) -> std::unique_ptr<juce::XmlElement>
    {
        if (reason != nullptr)
            *reason = why;
        return {};
    };

    // Only a regular file (opening a pipe would wait for a writer), and a huge one is not read.
    juce::MemoryBlock bytes;
    switch (readRegularFile (file, limits.maxBytes, bytes))
    {
        case FileReadOutcome::read:       break;
        case FileReadOutcome::tooLarge:   return refuse (XmlRefusal::tooLarge);
        case FileReadOutcome::notAFile:
        case FileReadOutcome::unreadable: return refuse (XmlRefusal::unreadable);
    }

    return parseXmlSafely (static_cast<const char*> (bytes.getData()), bytes.getSize(), limits, reason);
}
} // namespace vorrels::files

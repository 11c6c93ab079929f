#include "ReferenceXml.h"

#include <libxml/parser.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vorrels::fuzz
{
namespace
{
struct Builder
{
    ReferenceDocument document;
    std::vector<int> open;
    std::string text;

    void flushText()
    {
        if (! open.empty() && ! text.empty())
            document.elements[(size_t) open.back()].children.push_back ({ -1, text });
        text.clear();
    }
};

Builder& builderOf (void* context)
{
    return *static_cast<Builder*> (context);
}

/** Without entity substitution libxml2 hands an ampersand in an attribute value on as "&#38;" (for its
    own tree to decode later). With no document type there is no other reference left in a value. */
std::string attributeValue (const xmlChar* value)
{
    std::string decoded;
    for (auto* p = reinterpret_cast<const char*> (value); *p != 0;)
    {
        if (std::strncmp (p, "&#38;", 5) == 0)
        {
            decoded += '&';
            p += 5;
        }
        else
        {
            decoded += *p++;
        }
    }
    return decoded;
}

void startElement (void* context, const xmlChar* name, const xmlChar** attributes)
{
    auto& b = builderOf (context);
    b.flushText();

    ReferenceNode node;
    node.name = reinterpret_cast<const char*> (name);
    for (auto** a = attributes; a != nullptr && *a != nullptr; a += 2)
        node.attributes.emplace_back (reinterpret_cast<const char*> (a[0]), attributeValue (a[1]));

    const auto index = (int) b.document.elements.size();
    if (! b.open.empty())
    {
        auto& parent = b.document.elements[(size_t) b.open.back()];
        node.depth = parent.depth + 1;
        parent.children.push_back ({ index, {} });
    }

    b.document.elements.push_back (std::move (node));
    b.open.push_back (index);
}

void endElement (void* context, const xmlChar*)
{
    auto& b = builderOf (context);
    b.flushText();
    if (! b.open.empty())
        b.open.pop_back();
}

void characters (void* context, const xmlChar* s, int length)
{
    builderOf (context).text.append (reinterpret_cast<const char*> (s), (size_t) length);
}

void instruction (void* context, const xmlChar* target, const xmlChar*)
{
    builderOf (context).document.instructionTargets.emplace_back (reinterpret_cast<const char*> (target));
}

void documentType (void* context, const xmlChar*, const xmlChar*, const xmlChar*)
{
    builderOf (context).document.hasDocumentType = true;
}

// libxml2 may hand its messages another context than the events': the parse in progress is kept here.
Builder* current = nullptr;

void keepFirstError (void*, const char* format, ...)
{
    if (current == nullptr || ! current->document.firstError.empty())
        return;

    char message[256];
    va_list args;
    va_start (args, format);
    std::vsnprintf (message, sizeof (message), format, args);
    va_end (args);
    current->document.firstError = message;
}

void ignoreWarning (void*, const char*, ...) {}
} // namespace

ReferenceDocument parseWithReference (const char* data, size_t numBytes)
{
    static const bool initialised = (xmlInitParser(), true);
    (void) initialised;

    Builder builder;
    if (numBytes > (size_t) INT_MAX)
        return {};

    // SAX1 events: names as written and every attribute in order, with no namespace processing (which
    // XML 1.0 and our reader know nothing of). Comments have no handler: dropped.
    xmlSAXHandler handler {};
    handler.initialized = 1;
    handler.startElement = startElement;
    handler.endElement = endElement;
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = characters;
    handler.processingInstruction = instruction;
    handler.internalSubset = documentType;
    handler.warning = ignoreWarning;
    handler.error = keepFirstError;
    handler.fatalError = keepFirstError;

    auto* context = xmlNewParserCtxt();
    if (context == nullptr)
        return {};

    auto* ownHandler = context->sax;
    context->sax = &handler;
    context->userData = &builder;

    // Forced UTF-8 (the declared encoding ignored), no network, no DTD loading or entity substitution;
    // HUGE lifts libxml2's own limits on names and text, which are not well-formedness.
    const int options = XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_IGNORE_ENC;
    current = &builder;
    if (auto* tree = xmlCtxtReadMemory (context, data, (int) numBytes, nullptr, "UTF-8", options))
        xmlFreeDoc (tree);

    // A zero byte is no XML character, but libxml2 takes one after the document element for the end.
    builder.document.wellFormed = context->wellFormed != 0 && ! builder.document.elements.empty()
                                  && std::memchr (data, 0, numBytes) == nullptr;
    if (context->version != nullptr)
        builder.document.version = reinterpret_cast<const char*> (context->version);
    if (! builder.document.wellFormed && builder.document.firstError.empty())
        builder.document.firstError = "a zero byte, or no element";

    current = nullptr;
    context->sax = ownHandler;
    xmlFreeParserCtxt (context);
    return std::move (builder.document);
}
} // namespace vorrels::fuzz

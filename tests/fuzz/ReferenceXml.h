#pragma once

// The fuzz target's second reader: libxml2, told the text is UTF-8, with no network, no DTD loading and
// no entities beyond the five predefined ones. It reports raw events (SAX1: names as written, attributes
// in document order, namespace declarations among them) into a plain tree that owes nothing to our reader
// or to JUCE.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vorrels::fuzz
{
struct ReferenceNode
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes; // in document order

    /** In document order: an element (index into ReferenceDocument::elements), or text. Text is all the
        character data between two tags, CDATA included; comments and instructions do not split it. */
    struct Child
    {
        int element = -1;
        std::string text;
    };
    std::vector<Child> children;
    int depth = 1; // the document element is 1
};

struct ReferenceDocument
{
    bool wellFormed = false;
    bool hasDocumentType = false;
    std::string version; // of the XML declaration, "1.0" without one
    std::string firstError; // libxml2's first complaint, for the report
    std::vector<ReferenceNode> elements; // [0] is the document element
    std::vector<std::string> instructionTargets;
};

ReferenceDocument parseWithReference (const char* data, size_t numBytes);
} // namespace vorrels::fuzz

// libFuzzer target for the XML reader (core/SafeXml), held against a second reader (libxml2).
//
// The first byte of an input chooses: bit 0 the limits (even: a preset or state block, odd: the
// settings file), bit 1 the writer's format (indented, or one line), bit 2 whether the text is built by
// repetition (below), bit 3 whether such a text is held to the size limit, bit 5 whether its count is
// counted from the depth limit. The rest is the text.
//
// Built by repetition: three bytes give a count n (little-endian), and the rest is cut at each byte 0x01
// (no XML character) into pieces; every second piece is written n times: a + b*n + c + d*n + e. Such a
// text reaches the size and depth limits from a few bytes. Fewer repetitions are written where n would
// pass the size limit by more than 64 bytes (with bit 3: pass it at all), or VORRELS_FUZZ_BUILT_BYTES
// when that is set. A text past the limit costs nothing; one held to it is read whole by every reader
// (a second or so under the sanitizers), hence the bit. With bit 5, n is the depth limit - 4 + n % 8:
// nesting built so lands on either side of the limit, where a count of millions never would.
//
// Besides "no crash, no hang" (AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's -timeout):
// - a text our reader accepts is well-formed to libxml2, breaks none of our limits (size, depth,
//   attributes per element, distinct names) and holds no text beside elements; and both readers give
//   the same tree under the rules SafeXml.h documents;
// - a text our reader refuses while libxml2 takes it is refused for a reason SafeXml.h names, and the
//   text shows that reason to libxml2 too;
// - a tree our reader accepts, written by JUCE's writer and parsed by JUCE's own parser on a thread with
//   a small stack, comes back the same: JUCE's parser only ever meets text of that kind.

#include "ReferenceXml.h"
#include "files/SafeXml.h"
#include "support/XmlTrees.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

using vorrels::files::XmlRefusal;
using vorrels::fuzz::ReferenceDocument;
using vorrels::fuzz::ReferenceNode;

namespace
{
[[noreturn]] void fail (const char* what, const std::string& detail = {})
{
    std::fprintf (stderr, "\n*** %s\n%s%s", what, detail.c_str(), detail.empty() ? "" : "\n");
    std::abort();
}

const char* nameOf (XmlRefusal r)
{
    switch (r)
    {
        case XmlRefusal::none:        return "none";
        case XmlRefusal::tooLarge:    return "tooLarge";
        case XmlRefusal::badEncoding: return "badEncoding";
        case XmlRefusal::declaration: return "declaration";
        case XmlRefusal::tooDeep:     return "tooDeep";
        case XmlRefusal::malformed:   return "malformed";
        case XmlRefusal::unreadable:  return "unreadable";
    }
    return "?";
}

size_t builtTextLength (const vorrels::files::XmlLimits& limits, bool heldToTheLimit)
{
    static const auto fromEnvironment = []
    {
        const auto* value = std::getenv ("VORRELS_FUZZ_BUILT_BYTES");
        return value != nullptr ? std::strtoull (value, nullptr, 10) : 0ull;
    }();

    const auto longest = limits.maxBytes + (heldToTheLimit ? 0 : 64);
    return fromEnvironment > 0 ? std::min ((size_t) fromEnvironment, longest) : longest;
}

std::string buildByRepetition (const uint8_t* data, size_t size, size_t maxLength, int nearDepth)
{
    if (size < 3)
        return {};

    size_t count = data[0] | (size_t (data[1]) << 8) | (size_t (data[2]) << 16);
    if (nearDepth > 0)
        count = (size_t) std::max (0, nearDepth - 4 + (int) (count % 8));
    const std::string rest (reinterpret_cast<const char*> (data + 3), size - 3);

    std::vector<std::string> pieces;
    for (size_t start = 0;;)
    {
        const auto cut = rest.find ('\x01', start);
        pieces.push_back (rest.substr (start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 1;
    }

    size_t once = 0, repeated = 0;
    for (size_t i = 0; i < pieces.size(); ++i)
        (i % 2 == 0 ? once : repeated) += pieces[i].size();

    // Empty pieces repeated are nothing (and would only cost time).
    const auto times = repeated > 0 && once < maxLength ? std::min (count, (maxLength - once) / repeated) : 0;

    std::string text;
    text.reserve (once + repeated * times);
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t k = 0; k < (i % 2 == 0 ? 1 : times); ++k)
            text += pieces[i];
    return text;
}

// ---------------------------------------------------------------------------------------------------
// The rules of SafeXml.h, applied to libxml2's tree.

bool isXmlSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/** What our reader's text element should hold for a run of character data: a carriage return, alone or
    before a line feed, becomes one line feed; a run of white space only is no text at all (empty). */
std::string expectedText (const std::string& run)
{
    std::string out;
    for (size_t i = 0; i < run.size(); ++i)
    {
        if (run[i] == '\r')
        {
            out += '\n';
            if (i + 1 < run.size() && run[i + 1] == '\n')
                ++i;
        }
        else
        {
            out += run[i];
        }
    }

    return std::all_of (out.begin(), out.end(), isXmlSpace) ? std::string() : out;
}

/** ASCII letters, digits and "_-:.", not starting with a digit, '-' or '.'. */
bool isPlainName (const std::string& name)
{
    if (name.empty())
        return false;

    for (size_t i = 0; i < name.size(); ++i)
    {
        const auto c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (! letter && ! (other && i > 0))
            return false;
    }
    return true;
}

/** What in a text libxml2 takes is reason for our reader to refuse it, by the rules of SafeXml.h. A
    text with any of these must be refused; costlyForJuce only allows a refusal as too large. */
struct Reasons
{
    bool tooLarge = false, declaration = false, tooDeep = false, malformed = false;
    bool costlyForJuce = false;

    bool any() const { return tooLarge || declaration || tooDeep || malformed; }

    bool allow (XmlRefusal r) const
    {
        return (r == XmlRefusal::tooLarge && (tooLarge || costlyForJuce)) || (r == XmlRefusal::declaration && declaration)
               || (r == XmlRefusal::tooDeep && tooDeep) || (r == XmlRefusal::malformed && malformed);
    }

    std::string describe() const
    {
        std::string s = "the reference sees:";
        if (tooLarge) s += " tooLarge";
        if (costlyForJuce) s += " (values JUCE may take long to read back)";
        if (declaration) s += " declaration";
        if (tooDeep) s += " tooDeep";
        if (malformed) s += " malformed";
        return any() || costlyForJuce ? s : s + " nothing to refuse";
    }
};

Reasons reasonsToRefuse (const ReferenceDocument& document, const std::string& text, const vorrels::files::XmlLimits& limits)
{
    // JUCE's parser copies an attribute's value once per reference in it, and its writer makes a
    // reference of at most every character: the squares of the values' lengths bound that copying
    // from above (a refusal below it has no ground; one above it may have).
    constexpr double copyBudget = 64.0 * 1024 * 1024;

    // libxml2 takes the version "1." with no digit after it, which XML 1.0 does not.
    const auto& v = document.version;
    const bool versionOne = v.size() > 2 && v.compare (0, 2, "1.") == 0
                            && v.find_first_not_of ("0123456789", 2) == std::string::npos;

    Reasons r;
    r.tooLarge = text.size() > limits.maxBytes;
    r.declaration = document.hasDocumentType;
    r.malformed = ! versionOne;

    // libxml2 also takes "<!DOCTYPE" run into the name after it, which XML does not.
    if (document.hasDocumentType)
        for (auto at = text.find ("<!DOCTYPE"); at != std::string::npos; at = text.find ("<!DOCTYPE", at + 1))
            r.malformed = r.malformed || at + 9 >= text.size() || ! isXmlSpace (text[at + 9]);

    double copying = 0;
    std::unordered_set<std::string> names;
    for (const auto& e : document.elements)
    {
        r.tooDeep = r.tooDeep || e.depth > limits.maxDepth;
        r.tooLarge = r.tooLarge || e.attributes.size() > (size_t) vorrels::files::maxAttributesPerElement;
        r.malformed = r.malformed || ! isPlainName (e.name);
        names.insert (e.name);

        bool text = false, elements = false;
        for (const auto& c : e.children)
        {
            if (c.element >= 0)
                elements = true;
            else if (! expectedText (c.text).empty())
                text = true;
        }
        r.malformed = r.malformed || (text && elements);

        for (const auto& [name, value] : e.attributes)
        {
            r.malformed = r.malformed || ! isPlainName (name);
            names.insert (name);
            copying += double (value.size()) * double (value.size());
        }
    }
    r.costlyForJuce = copying > copyBudget;
    r.tooLarge = r.tooLarge || names.size() > (size_t) limits.maxDistinctNames;

    for (const auto& target : document.instructionTargets)
        r.malformed = r.malformed || ! isPlainName (target);
    return r;
}

/** Where our tree and libxml2's differ, or null. Walks with a stack of its own. */
const char* differenceFromReference (const juce::XmlElement& ours, const ReferenceDocument& reference)
{
    std::vector<std::pair<const juce::XmlElement*, const ReferenceNode*>> pending { { &ours, &reference.elements[0] } };

    while (! pending.empty())
    {
        const auto [a, b] = pending.back();
        pending.pop_back();

        if (a->isTextElement())
            return "a text element where the reference has an element";

        if (a->getTagName().toStdString() != b->name)
            return "different tag names";

        if ((size_t) a->getNumAttributes() != b->attributes.size())
            return "different numbers of attributes";

        for (int i = 0; i < a->getNumAttributes(); ++i)
        {
            if (a->getAttributeName (i).toStdString() != b->attributes[(size_t) i].first)
                return "different attribute names (or order)";
            if (a->getAttributeValue (i).toStdString() != b->attributes[(size_t) i].second)
                return "different attribute values";
        }

        auto* child = a->getFirstChildElement();
        for (const auto& expected : b->children)
        {
            std::string text;
            if (expected.element < 0)
            {
                text = expectedText (expected.text);
                if (text.empty())
                    continue;
            }

            if (child == nullptr)
                return "fewer children than the reference";

            if (expected.element >= 0)
            {
                pending.emplace_back (child, &reference.elements[(size_t) expected.element]);
            }
            else
            {
                if (! child->isTextElement())
                    return "an element where the reference has text";
                if (child->getText().toStdString() != text)
                    return "different text";
            }
            child = child->getNextElement();
        }

        if (child != nullptr)
            return "more children than the reference";
    }

    return nullptr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const auto choice = data[0];
    const auto limits = (choice & 1) != 0 ? vorrels::files::settingsFileLimits() : vorrels::files::presetFileLimits();
    const auto text = (choice & 4) != 0 ? buildByRepetition (data + 1, size - 1, builtTextLength (limits, (choice & 8) != 0),
                                                             (choice & 32) != 0 ? limits.maxDepth : 0)
                                        : std::string (reinterpret_cast<const char*> (data + 1), size - 1);

    auto reason = XmlRefusal::none;
    const auto xml = vorrels::files::parseXmlSafely (text.data(), text.size(), limits, &reason);

    if ((xml != nullptr) != (reason == XmlRefusal::none))
        fail ("a tree and a refusal disagree");

    // Past the size limit libxml2 has nothing to add: the refusal is the only right answer.
    if (text.size() > limits.maxBytes)
    {
        if (reason != XmlRefusal::tooLarge)
            fail ("a text past the size limit was not refused as too large", nameOf (reason));
        return 0;
    }

    const auto reference = vorrels::fuzz::parseWithReference (text.data(), text.size());

    if (xml == nullptr)
    {
        if (! reference.wellFormed)
            return 0;

        const auto reasons = reasonsToRefuse (reference, text, limits);
        if (! reasons.allow (reason))
            fail ("our reader refused a well-formed text for a reason the text does not show",
                  std::string ("refused as ") + nameOf (reason) + "; " + reasons.describe());
        return 0;
    }

    if (! reference.wellFormed)
        fail ("our reader accepted a text the reference finds not well-formed", reference.firstError);

    const auto reasons = reasonsToRefuse (reference, text, limits);
    if (reasons.any())
        fail ("our reader accepted a text it should refuse", reasons.describe());

    if (const auto* difference = differenceFromReference (*xml, reference))
        fail (difference);

    auto format = juce::XmlElement::TextFormat();
    if ((choice & 2) != 0)
        format = format.singleLine();

    const auto written = xml->toString (format);
    const auto reparsed = vorrels::test::parseWithJuceOnSmallStack (written);
    if (reparsed == nullptr)
        fail ("JUCE's parser refused what JUCE's writer wrote", written.toStdString());

    if (const auto* difference = vorrels::test::differenceBetween (*xml, *reparsed))
        fail (difference, written.toStdString());

    return 0;
}

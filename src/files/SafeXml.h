#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vorrels::files
{
/**
    The one reader of XML from outside (preset files, state blocks and files, the settings file and the
    values in it). Expat parses the text, and the juce::XmlElement tree is built from its events without
    recursion; JUCE's own parser (recursive, lenient, with bugs of its own) never sees such text. Every
    tree accepted here is one that JUCE's writer writes and JUCE's parser reads back as the same tree,
    on a small stack and in little time: the fuzz target in tests/fuzz holds it to that.
*/

/** Why a text was refused. */
enum class XmlRefusal
{
    none,
    tooLarge,    ///< more bytes, or more distinct names, than the limits allow, more than
                 ///< maxAttributesPerElement attributes on one element, or attribute values JUCE's
                 ///< parser would take long to read back from its writer's text
    badEncoding, ///< not UTF-8 (invalid or truncated sequence, overlong form, surrogate, zero byte)
    declaration, ///< a document type (any at all), or an entity reference other than the five predefined
                 ///< ones and numeric ones; comments, CDATA and processing instructions are allowed
    tooDeep,     ///< elements nested deeper than the limit
    malformed,   ///< not well-formed XML, no element at all, text beside elements in one element, or a
                 ///< name with other characters than ASCII letters, digits and "_-:."
    unreadable   ///< the file is missing or cannot be read
};

/** Attributes one element may have, in every document. XmlElement::setAttribute looks for the name
    among those already set, so building an element costs the square of its number of attributes: at
    this limit, a text of the widest elements still costs about what one of plain elements does. Our
    widest element (the audio set-up JUCE stores) has 9. */
constexpr int maxAttributesPerElement = 64;

struct XmlLimits
{
    size_t maxBytes;
    int maxDepth;
    /** Distinct element and attribute names, counted together. Each one JUCE's tree is given is added
        to JUCE's global string pool, a sorted array (so each new name costs as much as the pool is
        large), and stays there for as long as anything holds it: the count is checked before a name
        reaches the pool. */
    int maxDistinctNames;
};

/** Preset files and the saved-state block. The largest real preset is about 3 KB and a saved state
    about 5 KB; both nest three levels at most (PARAMS > MIDILEARN > MAP) and use about a dozen
    names. Limits: 1 MiB, depth 8, 512 names. */
XmlLimits presetFileLimits();

/** The settings file: the state as base64, the audio set-up and the browser's keys. JUCE's
    PropertiesFile stores a value that is itself XML as a child of its VALUE element, so the audio
    set-up nests four levels (PROPERTIES > VALUE > DEVICESETUP > child); the file uses a few dozen
    names. Limits: 4 MiB, depth 16, 512 names. */
XmlLimits settingsFileLimits();

/** Whether parseXmlSafely accepts the text (it parses it and drops the tree). */
XmlRefusal checkXmlText (const char* data, size_t numBytes, const XmlLimits& limits);

/** The tree of a UTF-8 text (a leading byte-order mark is allowed; a declared encoding is ignored), or
    null with the reason. Adjacent text, also across comments, CDATA and processing instructions, is one
    text element; text of white space only is dropped (as JUCE's parser does), a carriage return in text
    (alone or before a line feed) becomes one line feed; comments and processing instructions are
    dropped. Attributes keep their document order. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes, const XmlLimits& limits,
                                                  XmlRefusal* reason = nullptr);

/** As above; droppedMarkup tells whether the text held comments or processing instructions (the XML
    declaration is neither), which the tree leaves out. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes, const XmlLimits& limits,
                                                  XmlRefusal* reason, bool* droppedMarkup);

/** Reads a regular file of at most limits.maxBytes (never a device or a pipe, never the whole of a
    huge file) and parses it with parseXmlSafely. */
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits,
                                                      XmlRefusal* reason = nullptr);
} // namespace vorrels::files

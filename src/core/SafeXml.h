#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace vorrels::core
{
/** Why a text was refused before it reached JUCE's XML parser (whose recursion overflows the stack on
    deep nesting or self-referencing entities, and which reads past a buffer that ends inside a UTF-8
    sequence). */
enum class XmlRefusal
{
    none,
    tooLarge,    ///< more bytes than the limit allows, or so many references that parsing takes long
    badEncoding, ///< not UTF-8 (invalid or truncated sequence, overlong form, surrogate, zero byte)
    declaration, ///< a document type or entity declaration, any other "<!" markup, or a named entity
                 ///< reference other than the five predefined ones; comments and CDATA are allowed
    tooDeep,     ///< elements nested deeper than the limit
    malformed,   ///< unterminated markup, or the parser found it not well-formed
    unreadable   ///< the file is missing or cannot be read
};

struct XmlLimits
{
    size_t maxBytes;
    int maxDepth;
};

/** Preset files and the saved-state block. The largest real preset is about 3 KB and a saved state
    about 5 KB; both nest three levels at most (PARAMS > MIDILEARN > MAP). Limits: 1 MiB, depth 8. */
XmlLimits presetFileLimits();

/** The settings file: the state as base64, the audio set-up and the browser's keys. JUCE's
    PropertiesFile stores a value that is itself XML as a child of its VALUE element, so the audio
    set-up nests four levels (PROPERTIES > VALUE > DEVICESETUP > child). Limits: 4 MiB, depth 16. */
XmlLimits settingsFileLimits();

/** Checks raw bytes without parsing: size, UTF-8 validity including a truncated last sequence (a
    leading byte-order mark is allowed), no document type or entity declaration and no entity
    reference beyond the five predefined and numeric ones, and the nesting depth, counted by a scanner
    that respects quotes inside tags, comments, CDATA and processing instructions. */
XmlRefusal checkXmlText (const char* data, size_t numBytes, const XmlLimits& limits);

/** checkXmlText, then juce::parseXML; null, with the reason, when refused or not well-formed. */
std::unique_ptr<juce::XmlElement> parseXmlSafely (const char* data, size_t numBytes, const XmlLimits& limits,
                                                  XmlRefusal* reason = nullptr);

/** Reads a regular file of at most limits.maxBytes (never a device or a pipe, never the whole of a
    huge file) and parses it with parseXmlSafely. */
std::unique_ptr<juce::XmlElement> parseXmlFileSafely (const juce::File& file, const XmlLimits& limits,
                                                      XmlRefusal* reason = nullptr);
} // namespace vorrels::core

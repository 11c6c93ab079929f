/*
 * Loads the table of hostile XML texts named by VORRELS_HOSTILE_XML_TABLE into rows that tests can
 * run through. A row line "<reading> <use> <name>" starts a row, and each following line indented
 * by four spaces adds its decoded text to that row. decode turns the escapes and {piece*N} repeats
 * into raw bytes, and any fault in the table stops the program with the file and line.
 * hostileXmlTexts reads the table once and keeps it, and asSettingsFile turns a text's PARAMS
 * element into PROPERTIES.
 */
#pragma once

#include "files/SafeXml.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace vorrels::test
{
/** A row of the table of XML texts from outside (tests/support/hostile_xml.txt, which says what the
    columns mean). */
struct HostileXml
{
    // The rest of the row line after the second space, so it may hold spaces.
    std::string name;
    // The decoded text lines of the row joined with nothing between them; a line break must be
    // written as an escape.
    std::string text;
    files::XmlRefusal reading; ///< what our reader makes of it under the preset limits
    bool app;                 ///< the real application's scripts try it too
};

namespace hostile_xml_detail
{
[[noreturn]] inline void badTable (int line, const char* what)
{
    std::fprintf (stderr, "%s:%d: %s\n", VORRELS_HOSTILE_XML_TABLE, line, what);
    std::abort();
}

inline int hexDigit (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/** A written text's bytes: \xHH and \\ escapes, {piece*N} repeats. */
inline std::string decode (const std::string& written, int line)
{
    std::string out;
    for (size_t i = 0; i < written.size(); ++i)
    {
        const auto c = written[i];
        if (c == '\\')
        {
            if (i + 1 < written.size() && written[i + 1] == '\\')
            {
                out += '\\';
                ++i;
                continue;
            }
            // "\x" must be followed by two hex digits, so "\x4" at the end of a line is refused.
            if (i + 3 >= written.size() || written[i + 1] != 'x' || hexDigit (written[i + 2]) < 0 || hexDigit (written[i + 3]) < 0)
                badTable (line, "an escape that is neither \\xHH nor \\\\");
            out += (char) (hexDigit (written[i + 2]) * 16 + hexDigit (written[i + 3]));
            i += 3;
        }
        else if (c == '{')
        {
            const auto end = written.find ('}', i);
            // The last '*' before the first '}' splits the repeat, so the piece may hold '*'
            // itself; "{a*b*2}" repeats "a*b" twice.
            const auto star = end == std::string::npos ? end : written.rfind ('*', end);
            // star < i means that '*' came before this '{', so it is not part of the repeat.
            if (end == std::string::npos || star == std::string::npos || star < i)
                badTable (line, "a repeat that is not {piece*N}");
            // The piece is decoded again, so escapes work inside it: "{\x41*3}" gives "AAA".
            const auto piece = decode (written.substr (i + 1, star - i - 1), line);
            const auto times = std::stoi (written.substr (star + 1, end - star - 1));
            for (int k = 0; k < times; ++k)
                out += piece;
            // The loop's ++i then steps past the '}'.
            i = end;
        }
        else
        {
            out += c;
        }
    }
    return out;
}

inline files::XmlRefusal readingNamed (const std::string& name, int line)
{
    using files::XmlRefusal;
    for (const auto& [word, refusal] : { std::pair { "none", XmlRefusal::none }, { "tooLarge", XmlRefusal::tooLarge },
                                         { "badEncoding", XmlRefusal::badEncoding }, { "declaration", XmlRefusal::declaration },
                                         { "tooDeep", XmlRefusal::tooDeep }, { "malformed", XmlRefusal::malformed } })
        if (name == word)
            return refusal;
    // Reached only when no word matched; badTable never returns, so no value is needed.
    badTable (line, "an unknown reading");
}

inline std::vector<HostileXml> read()
{
    // Binary mode keeps any '\r' in the line, and the trimming below removes it.
    std::ifstream in (VORRELS_HOSTILE_XML_TABLE, std::ios::binary);
    if (! in)
        badTable (0, "cannot be read");

    std::vector<HostileXml> rows;
    std::string line;
    for (int number = 1; std::getline (in, line); ++number)
    {
        // Trailing spaces go too, so a text line that must end in a space writes it as \x20.
        while (! line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t'))
            line.pop_back();

        if (line.empty() || line[0] == '#')
            continue;

        // rfind from position 0 tests whether the line starts with the four-space indent.
        if (line.rfind ("    ", 0) == 0)
        {
            if (rows.empty())
                badTable (number, "a text line before any row");
            rows.back().text += decode (line.substr (4), number);
            continue;
        }

        const auto first = line.find (' ');
        const auto second = first == std::string::npos ? first : line.find (' ', first + 1);
        // A row needs two spaces, so a name is required after the use.
        if (second == std::string::npos)
            badTable (number, "a row that is not \"<reading> <use> <name>\"");
        const auto use = line.substr (first + 1, second - first - 1);
        if (use != "app" && use != "-")
            badTable (number, "a use that is neither app nor -");
        rows.push_back ({ line.substr (second + 1), {}, readingNamed (line.substr (0, first), number), use == "app" });
    }
    // An empty table is an error, so tests that loop over the rows cannot pass without checking
    // anything.
    if (rows.empty())
        badTable (0, "holds no row");
    return rows;
}
} // namespace hostile_xml_detail

/** A text of the table as a settings file: its document element PARAMS renamed PROPERTIES. */
inline std::string asSettingsFile (std::string text)
{
    // Every "PARAMS" changes, attribute text included; the search resumes at the replacement,
    // which holds no "PARAMS", so it never matches the same place twice.
    for (auto at = text.find ("PARAMS"); at != std::string::npos; at = text.find ("PARAMS", at))
        text.replace (at, 6, "PROPERTIES");
    return text;
}

/** Every row of the table, in its order (read once). */
inline const std::vector<HostileXml>& hostileXmlTexts()
{
    // The function-local static reads the file on the first call only, and C++ makes that first
    // read happen once even across threads.
    static const auto rows = hostile_xml_detail::read();
    return rows;
}
} // namespace vorrels::test

#pragma once

#include <string>

namespace vorrels::test
{
/** The piece written the given number of times. */
inline std::string repeated (const std::string& piece, int times)
{
    std::string out;
    out.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

/** Elements of one tag nested the given number of levels deep. */
inline std::string nested (int depth, const std::string& tag = "a")
{
    return repeated ("<" + tag + ">", depth) + repeated ("</" + tag + ">", depth);
}

/** A settings document as the wrapper writes one, around the given VALUE elements. */
inline std::string settingsWith (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

/** One key of a settings document. */
inline std::string value (const std::string& name, const std::string& val)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + val + "\"/>\n";
}
} // namespace vorrels::test

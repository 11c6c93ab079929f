/*
 * Maps a modulation source id to its colour by an exact-match scan of a fixed table; an unknown or
 * empty id falls back to the accent colour.
 */
#include "ui/theme/Palette.h"

namespace vorrels::ui::theme
{
juce::Colour sourceColour (const juce::String& sourceId)
{
    struct Entry
    {
        const char* id;
        juce::uint32 argb;
    };

    static constexpr Entry table[] = {
        { "lfo1", 0xffc8f500 },     { "dcw1Env", 0xff7ab8ff },  { "dcw2Env", 0xffb98cff },
        { "velocity", 0xfff2f4e8 }, { "key", 0xffa8b2be },      { "modwheel", 0xff39d4ff },
        { "aftertouch", 0xffff6ac1 },
    };

    for (const auto& entry : table)
        if (sourceId == entry.id)
            return juce::Colour (entry.argb);

    return accent;
}
} // namespace vorrels::ui::theme

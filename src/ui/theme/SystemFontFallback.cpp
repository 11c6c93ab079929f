#include "ui/theme/SystemFontFallback.h"

#include "ui/theme/FontFileTypeface.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace vorrels::ui::theme::SystemFontFallback
{
namespace
{
// Characters that never borrow a system face: controls, surrogates, private use (its glyphs mean
// something different in each font) and non-characters.
bool mayBorrow (juce::juce_wchar c)
{
    const auto code = (juce::uint32) c;

    if (code < 0x20 || (code >= 0x7f && code < 0xa0) || code > 0x10ffff)
        return false;

    if ((code >= 0xd800 && code <= 0xdfff) || (code >= 0xe000 && code <= 0xf8ff) || code >= 0xf0000)
        return false;

    return ! ((code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) == 0xfffe);
}

// Code points per block for "a face chosen for one character is tried first for its neighbours".
constexpr int blockShift = 7;

class Faces
{
public:
    int faceFor (juce::juce_wchar character, bool bold)
    {
        if (! mayBorrow (character))
            return -1;

        const juce::ScopedLock lock (mutex);
        const auto key = std::make_pair (character, bold);

        if (const auto found = answers.find (key); found != answers.end())
            return found->second;

        const auto block = std::make_pair ((int) character >> blockShift, bold);
        int answer = -1;

        if (const auto neighbour = blockFaces.find (block);
            neighbour != blockFaces.end() && faces[(size_t) neighbour->second].face->hasGlyph (character))
            answer = neighbour->second;
        else
            answer = ask (character, bold);

        if (answer >= 0)
            blockFaces[block] = answer;

        answers.emplace (key, answer);
        return answer;
    }

    void prepare()
    {
        const juce::ScopedLock lock (mutex);

        if (! loader.joinable() && ! triedConfig)
            loader = std::thread ([this]
            {
                const juce::ScopedLock loading (mutex);
                loadConfig();
            });
    }

    juce::Typeface::Ptr face (int index)
    {
        const juce::ScopedLock lock (mutex);

        if (index < 0 || index >= (int) faces.size())
            return {};

        return juce::Typeface::Ptr (faces[(size_t) index].face.get());
    }

    static Faces& instance()
    {
        static Faces faces;
        return faces;
    }

private:
    struct Opened
    {
        juce::String file;
        int index;
        juce::ReferenceCountedObjectPtr<FontFileTypeface> face;
    };

    Faces() = default;

    ~Faces()
    {
        if (loader.joinable())
            loader.join();

        if (config != nullptr)
            FcConfigDestroy (config);
    }

    /** fontconfig's best sans-serif face with a glyph for the character, opened; -1 when none has one. */
    int ask (juce::juce_wchar character, bool bold)
    {
        loadConfig();

        if (config == nullptr)
            return -1;

        auto* pattern = FcPatternCreate();
        auto* charset = FcCharSetCreate();
        FcCharSetAddChar (charset, (FcChar32) character);
        FcPatternAddCharSet (pattern, FC_CHARSET, charset);
        FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
        FcPatternAddInteger (pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger (pattern, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddBool (pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute (config, pattern, FcMatchPattern);
        FcDefaultSubstitute (pattern);

        int answer = -1;
        bool anyHasIt = false;
        FcResult result = FcResultNoMatch;

        // The best match covers the character whenever any face does (coverage outranks the family);
        // only when it is a face we cannot draw with are the others tried, best first.
        if (auto* best = FcFontMatch (config, pattern, &result))
        {
            anyHasIt = covers (*best, character);
            answer = anyHasIt ? tryCandidate (*best, character) : -1;
            FcPatternDestroy (best);
        }

        if (answer < 0 && anyHasIt)
        {
            if (auto* sorted = FcFontSort (config, pattern, FcTrue, nullptr, &result))
            {
                for (int i = 0; i < sorted->nfont && answer < 0; ++i)
                    answer = tryCandidate (*sorted->fonts[i], character);

                FcFontSetDestroy (sorted);
            }
        }

        FcCharSetDestroy (charset);
        FcPatternDestroy (pattern);
        return answer;
    }

    /** The system's font list, from fontconfig's caches: a few milliseconds with 1,500 families. */
    void loadConfig()
    {
        if (! triedConfig)
        {
            triedConfig = true;
            config = FcInitLoadConfigAndFonts();
        }
    }

    static bool covers (FcPattern& candidate, juce::juce_wchar character)
    {
        FcCharSet* coverage = nullptr;
        return FcPatternGetCharSet (&candidate, FC_CHARSET, 0, &coverage) == FcResultMatch
               && FcCharSetHasChar (coverage, (FcChar32) character);
    }

    /** Index of the candidate's face when it is an outline face that really has the character. */
    int tryCandidate (FcPattern& candidate, juce::juce_wchar character)
    {
        if (! covers (candidate, character))
            return -1;

        FcBool outline = FcFalse;
        if (FcPatternGetBool (&candidate, FC_OUTLINE, 0, &outline) == FcResultMatch && ! outline)
            return -1; // colour bitmaps: nothing to draw a shape from

        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString (&candidate, FC_FILE, 0, &file) != FcResultMatch || file == nullptr)
            return -1;
        FcPatternGetInteger (&candidate, FC_INDEX, 0, &index);

        const auto path = juce::String::fromUTF8 (reinterpret_cast<const char*> (file));
        const auto opened = open (path, index);

        return opened >= 0 && faces[(size_t) opened].face->hasGlyph (character) ? opened : -1;
    }

    int open (const juce::String& path, int index)
    {
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].index == index && faces[i].file == path)
                return (int) i;

        if (unusable.count ({ path, index }) != 0)
            return -1;

        auto typeface = FontFileTypeface::open (juce::File (path), index);
        auto* face = dynamic_cast<FontFileTypeface*> (typeface.get());

        if (face == nullptr)
        {
            unusable.insert ({ path, index });
            return -1;
        }

        faces.push_back ({ path, index, face });
        return (int) faces.size() - 1;
    }

    juce::CriticalSection mutex;
    FcConfig* config = nullptr;
    bool triedConfig = false;
    std::thread loader; // loads the font list ahead of the first question
    std::vector<Opened> faces; // only faces that opened: an index stays valid for the program's life
    std::set<std::pair<juce::String, int>> unusable; // files FreeType could not open as an outline face
    std::map<std::pair<juce::juce_wchar, bool>, int> answers;
    std::map<std::pair<int, bool>, int> blockFaces; // the last face chosen in each block, by weight
};
} // namespace

void prepare()
{
    Faces::instance().prepare();
}

int faceFor (juce::juce_wchar character, bool bold)
{
    return Faces::instance().faceFor (character, bold);
}

juce::Typeface::Ptr face (int index)
{
    return Faces::instance().face (index);
}
} // namespace vorrels::ui::theme::SystemFontFallback

#include "ui/theme/SystemFontFallback.h"

#include "ui/theme/SymbolFallbackTypeface.h"

#include <map>
#include <vector>

namespace vorrels::ui::theme::SystemFontFallback
{
namespace
{
// Asked before any other family: sans faces with wide coverage of European scripts, then CJK faces.
constexpr const char* preferredFamilies[] = {
    "DejaVu Sans",        "Noto Sans",          "Liberation Sans",   "FreeSans",
    "Droid Sans Fallback", "Noto Sans CJK JP",  "Noto Sans CJK SC",  "WenQuanYi Micro Hei",
    "WenQuanYi Zen Hei",  "Noto Sans CJK KR",   "Noto Sans CJK TC",
};

struct Candidate
{
    juce::String family, style;
    juce::Typeface::Ptr face;
    bool made = false;
};

class Faces
{
public:
    int faceFor (juce::juce_wchar character, bool bold)
    {
        const juce::ScopedLock lock (mutex);
        const auto key = std::make_pair (character, bold);

        if (const auto found = answers.find (key); found != answers.end())
            return found->second;

        int answer = -1;
        const auto& order = bold ? boldOrder : regularOrder;

        for (const int index : order)
        {
            if (auto typeface = make (index); typeface != nullptr
                                              && ! SymbolFallbackTypeface::faceLacksGlyph (*typeface, character))
            {
                answer = index;
                break;
            }
        }

        answers.emplace (key, answer);
        return answer;
    }

    juce::Typeface::Ptr face (int index)
    {
        const juce::ScopedLock lock (mutex);
        return index >= 0 && index < (int) candidates.size() ? make (index) : nullptr;
    }

    static Faces& instance()
    {
        static Faces faces;
        return faces;
    }

private:
    Faces()
    {
        auto families = juce::Font::findAllTypefaceNames();
        juce::StringArray ordered;

        for (auto* preferred : preferredFamilies)
            if (families.contains (preferred))
                ordered.add (preferred);

        // Then sans families, then the rest: serif and monospaced faces only where nothing else helps.
        for (const bool plainSans : { true, false })
            for (const auto& family : families)
                if (! ordered.contains (family)
                    && plainSans != (family.containsIgnoreCase ("Serif") || family.containsIgnoreCase ("Mono")))
                    ordered.add (family);

        for (const auto& family : ordered)
        {
            const auto styles = juce::Font::findAllTypefaceStyles (family);
            if (styles.isEmpty())
                continue;

            auto regular = styles[0]; // JUCE lists a family's regular style first
            for (auto* name : { "Regular", "Book", "Normal", "Medium" })
                if (styles.contains (name))
                {
                    regular = name;
                    break;
                }

            regularOrder.push_back (add (family, regular));
            boldOrder.push_back (styles.contains ("Bold") ? add (family, "Bold") : regularOrder.back());
        }
    }

    int add (const juce::String& family, const juce::String& style)
    {
        candidates.push_back ({ family, style, nullptr, false });
        return (int) candidates.size() - 1;
    }

    juce::Typeface::Ptr make (int index)
    {
        auto& candidate = candidates[(size_t) index];

        if (! candidate.made)
        {
            candidate.made = true;
            juce::Font font (candidate.family, 12.0f, juce::Font::plain);
            font.setTypefaceStyle (candidate.style);
            auto typeface = juce::Typeface::createSystemTypefaceFor (font);

            // A family that could not be opened comes back without a name.
            if (typeface != nullptr && typeface->getName().isNotEmpty())
                candidate.face = typeface;
        }

        return candidate.face;
    }

    juce::CriticalSection mutex;
    std::vector<Candidate> candidates;
    std::vector<int> regularOrder, boldOrder;
    std::map<std::pair<juce::juce_wchar, bool>, int> answers;
};
} // namespace

int faceFor (juce::juce_wchar character, bool bold)
{
    return Faces::instance().faceFor (character, bold);
}

juce::Typeface::Ptr face (int index)
{
    return Faces::instance().face (index);
}
} // namespace vorrels::ui::theme::SystemFontFallback

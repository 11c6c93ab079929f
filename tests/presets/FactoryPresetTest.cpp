/*
 * Checks the 64 embedded factory presets against the processor's parameter set and against what
 * their catalogue entries claim. The layout test reads each file line by line, and the loading
 * test pushes every file through one processor in turn. The other tests read parsed values through
 * FactoryPreset's operator[], route and routesFrom, where a missing id reads as NaN and fails most
 * comparisons. Signature values are parsed so that their unit suffix picks the parameter to
 * compare, and description words and category ids become rules on routes and envelopes.
 */
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

namespace
{
using vorrels::ModDestination;
using vorrels::ModSource;
using vorrels::test::FactoryPreset;
using vorrels::test::factoryPresets;
using vorrels::test::unstoredParameterIds;

// Parameters written to each file; the processor's full set also holds the six unstored ids, so a
// file has this many PARAM lines plus the declaration and the two tags.
constexpr int storedParameterCount = 76;

int src (ModSource s) { return (int) s; }
int dst (ModDestination d) { return (int) d; }

bool isWholeNumberText (const juce::String& text)
{
    // Accepts only unsigned digit runs such as "3"; choice and bool parameters are stored as
    // indices in this form.
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

bool isDecimalText (const juce::String& text)
{
    // Leading minus signs are trimmed, then exactly one point must sit between digits: "-0.5"
    // passes, while "5", ".5" and "5." fail, so whole-valued continuous parameters must still be
    // written with a point.
    const auto digits = text.trimCharactersAtStart ("-");
    return digits.containsOnly ("0123456789.") && digits.indexOfChar ('.') > 0
           && digits.indexOfChar ('.') == digits.lastIndexOfChar ('.') && ! digits.endsWithChar ('.');
}

TEST (FactoryPresets, FilesHaveTheFactoryLayout)
{
    VorrelsAudioProcessor processor;
    const auto& parameters = processor.getParameters();

    ASSERT_EQ (factoryPresets().size(), 64u);

    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.entry->xml);
        auto lines = juce::StringArray::fromLines (preset.text);
        lines.removeEmptyStrings (false);
        ASSERT_EQ (lines.size(), storedParameterCount + 3);
        EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        EXPECT_EQ (lines[1], "<PARAMS>");
        EXPECT_EQ (lines[lines.size() - 1], "</PARAMS>");

        // One PARAM per line, two spaces in, in the order of the parameter set, the six left out.
        int line = 2;
        // Walking the processor's parameters in order and skipping unstored ones pins the file's
        // PARAM order to the parameter set's order.
        for (auto* parameter : parameters)
        {
            auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
            ASSERT_NE (withId, nullptr);
            if (unstoredParameterIds().contains (withId->paramID))
                continue;

            const auto& text = lines[line++];
            SCOPED_TRACE (text);
            const juce::String head = "  <PARAM id=\"" + withId->paramID + "\" value=\"";
            ASSERT_TRUE (text.startsWith (head));
            ASSERT_TRUE (text.endsWith ("\"/>"));
            const auto value = text.substring (head.length(), text.length() - 3);

            const bool isIndex = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr
                                 || dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr;
            EXPECT_TRUE (isIndex ? isWholeNumberText (value) : isDecimalText (value));
        }
        // Starting at 2, the cursor ends at 78 only when every stored parameter took exactly one
        // line.
        EXPECT_EQ (line, storedParameterCount + 2);
        // values is a map keyed by id, so a repeated id or a file that failed to parse leaves it
        // short of the count.
        EXPECT_EQ ((int) preset.values.size(), storedParameterCount);
    }
}

TEST (FactoryPresets, LoadInRangeAndLeaveTheSixUnstoredParametersAlone)
{
    VorrelsAudioProcessor processor;
    auto& state = processor.apvts;

    // Values a user might have set before loading: none of them is a default.
    const std::pair<const char*, float> kept[] = { { "subRouting", 1.0f },    { "driveEnabled", 0.0f },
                                                   { "drivePosition", 1.0f }, { "filterEnabled", 0.0f },
                                                   { "lfoSyncBpm", 97.0f },   { "lfo1Retrig", 1.0f } };
    for (const auto& [id, value] : kept)
    {
        auto* parameter = state.getParameter (id);
        ASSERT_NE (parameter, nullptr);
        // setValueNotifyingHost takes a normalised value, so each real value goes through the
        // parameter's range first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The same processor loads every preset in turn, so each load must overwrite every stored
    // value and must leave the kept values untouched.
    for (const auto& preset : factoryPresets())
    {
        SCOPED_TRACE (preset.entry->xml);
        ASSERT_TRUE (vorrels::test::loadFactoryPreset (processor, preset));

        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            ASSERT_NE (ranged, nullptr);
            const auto& id = ranged->paramID;
            // The raw value is in real units, comparable with the range ends and with the file.
            const float value = state.getRawParameterValue (id)->load();
            const auto range = ranged->getNormalisableRange();
            SCOPED_TRACE (id);

            EXPECT_TRUE (std::isfinite (value));
            EXPECT_GE (value, range.start);
            EXPECT_LE (value, range.end);

            // Factory files store only values inside the ranges: each loads as written.
            if (! unstoredParameterIds().contains (id))
            {
                // The tolerance scales with magnitude: 1e-4 for small values, 0.07 for a 700 Hz
                // cutoff.
                EXPECT_NEAR (value, preset[id], 1.0e-4f * std::max (1.0f, std::abs (preset[id])));
            }
        }

        for (const auto& [id, value] : kept)
            EXPECT_EQ (state.getRawParameterValue (id)->load(), value) << id;
    }
}

TEST (FactoryPresets, InitCleanIsTheDefaultVoiceAndNoTwoPresetsAreAlike)
{
    VorrelsAudioProcessor processor;
    const auto& presets = factoryPresets();
    ASSERT_FALSE (presets.empty());

    const auto& initClean = presets.front();
    ASSERT_EQ (initClean.entry->displayName, "init clean");
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (unstoredParameterIds().contains (ranged->paramID))
            continue;
        // getDefaultValue is normalised, so it is mapped back to real units before comparing with
        // the file.
        const float defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());
        EXPECT_NEAR (initClean[ranged->paramID], defaultValue, 1.0e-4f * std::max (1.0f, std::abs (defaultValue)))
            << ranged->paramID;
    }

    // A set of whole value maps rejects a preset whose stored values all equal an earlier one's,
    // reported by second being false; values compare exactly, so presets differing by any amount
    // count as distinct.
    std::set<std::map<juce::String, float>> seen;
    for (const auto& preset : presets)
        EXPECT_TRUE (seen.insert (preset.values).second) << preset.entry->xml << " repeats another preset";
}

//==============================================================================
// A flagship's signature must be true of its own file.

float leadingNumber (const juce::String& text)
{
    // Reads the number at the start of a signature value and ignores the unit after it: " +5 db"
    // gives 5 and "1.2 khz" gives 1.2.
    return text.trimStart().trimCharactersAtStart ("+").getFloatValue();
}

bool near (float actual, float expected)
{
    // Looser than the load test: 1e-3 absolute below magnitude 1 and relative above, so 700 allows
    // 0.7.
    return std::abs (actual - expected) <= 1.0e-3f * std::max (1.0f, std::abs (expected));
}

// MOD values name a route as "<source> <destination>".
int modSourceWord (const juce::String& word)
{
    // Unknown words yield -1, which the MOD check below never accepts.
    const std::map<juce::String, ModSource> words { { "velocity", ModSource::velocity }, { "key", ModSource::key },
                                                    { "wheel", ModSource::modWheel },   { "touch", ModSource::aftertouch },
                                                    { "lfo", ModSource::lfo1 },         { "env1", ModSource::dcwEnv1 },
                                                    { "env2", ModSource::dcwEnv2 } };
    const auto it = words.find (word);
    return it != words.end() ? (int) it->second : -1;
}

int modDestinationWord (const juce::String& word)
{
    const std::map<juce::String, ModDestination> words {
        { "top", ModDestination::cutoff },     { "drive", ModDestination::drive },
        { "shape", ModDestination::osc1Dcw },  { "width", ModDestination::osc1Pw },
        { "pitch", ModDestination::pitch },    { "env", ModDestination::filterEnv },
        { "vibrato", ModDestination::lfo1Depth }, { "beat", ModDestination::osc2Detune },
    };
    const auto it = words.find (word);
    return it != words.end() ? (int) it->second : -1;
}

/** Empty when the pair holds for the preset, else what is wrong. */
juce::String checkSignaturePair (const FactoryPreset& p, const juce::String& label, const juce::String& value)
{
    // The unit suffix of value decides which parameter is read; a pair whose suffix matches no
    // branch falls through to the final message.
    const float number = leadingNumber (value);
    const auto fail = [&] (float actual) { return label + " " + value + " but the file has " + juce::String (actual); };

    if (label == "DETUNE")
    {
        // The suffix in this literal selects osc2Detune, which needs detune mode 0; " hz" selects
        // osc2DetuneHz, which needs mode 1.
        if (value.endsWith (juce::String::fromUTF8 ("\xc2\xa2")))
            return (int) p["detuneMode"] == 0 && near (p["osc2Detune"], number) ? juce::String() : fail (p["osc2Detune"]);
        if (value.endsWith (" hz"))
            return (int) p["detuneMode"] == 1 && near (p["osc2DetuneHz"], number) ? juce::String() : fail (p["osc2DetuneHz"]);
    }
    if (label == "CUTOFF")
    {
        // The endsWith ("hz") below accepts both units, and a " khz" value is scaled first, so
        // "1.2 khz" is compared with 1200.
        const float hz = value.endsWith (" khz") ? number * 1000.0f : number;
        if (value.endsWith ("hz"))
            return near (p["filterCutoff"], hz) ? juce::String() : fail (p["filterCutoff"]);
    }

    // Label to parameter id and required unit suffix; an empty suffix matches any value, so RESO
    // and DCW accept any text.
    const std::map<juce::String, std::pair<const char*, const char*>> numeric {
        { "DRIVE", { "drive", " db" } },         { "SUB", { "subLevel", " db" } },
        { "NOISE", { "noiseLevel", " db" } },    { "RESO", { "filterReso", "" } },
        { "DCW", { "osc1DcwDepth", "" } },       { "ENV", { "filterEnvAmount", " st" } },
    };
    if (const auto it = numeric.find (label); it != numeric.end() && value.endsWith (it->second.second))
        return near (p[it->second.first], number) ? juce::String() : fail (p[it->second.first]);

    if (label == "GLIDE" && value.endsWith (" ms"))
        return near (p["glideTime"] * 1000.0f, number) ? juce::String() : fail (p["glideTime"]);
    if (label == "LFO" && value.endsWith (" hz"))
        return (int) p["lfo1Sync"] == 0 && near (p["lfo1Rate"], number) ? juce::String() : fail (p["lfo1Rate"]);
    if (label == "FILTER")
        return vorrels::filterModelChoices()[(int) p["filterModel"]] == value ? juce::String() : fail (p["filterModel"]);
    if (label == "WAVE")
        return vorrels::waveChoices()[(int) p["osc1Wave"]] == value ? juce::String() : fail (p["osc1Wave"]);
    if (label == "MOD")
    {
        // The value splits at its first space into source and destination words.
        const int source = modSourceWord (value.upToFirstOccurrenceOf (" ", false, false));
        const int destination = modDestinationWord (value.fromFirstOccurrenceOf (" ", false, false));
        // Only when both words map to indices above 0 are the slots searched; anything else
        // reaches the final message.
        if (source > 0 && destination > 0)
            return p.route (source, destination) != 0.0f ? juce::String() : label + " " + value + ": no such route";
    }
    // The test expects an empty string, so any pair this function cannot check fails rather than
    // passing unchecked.
    return "no check for " + label + " " + value;
}

TEST (FactoryPresets, FlagshipSignaturesAreTrueOfTheirFiles)
{
    int flagships = 0;
    for (const auto& preset : factoryPresets())
    {
        if (! preset.entry->flagship)
            continue;
        ++flagships;
        SCOPED_TRACE (preset.entry->displayName);
        ASSERT_EQ (preset.entry->signature.size(), 6u);
        for (const auto& pair : preset.entry->signature)
            EXPECT_EQ (checkSignaturePair (preset, pair.label, pair.value), juce::String());
    }
    EXPECT_EQ (flagships, 8);

    // The one flagship whose values are fixed: exactly the murk line it describes.
    const auto& murk = factoryPresets().at (4);
    ASSERT_EQ (murk.entry->displayName, "murk line");
    EXPECT_EQ (murk["detuneMode"], 0.0f);
    EXPECT_EQ (murk["osc2Detune"], 5.0f);
    EXPECT_EQ (murk["filterCutoff"], 700.0f);
    EXPECT_EQ (murk["drive"], 4.0f);
    EXPECT_EQ (murk["subLevel"], -6.0f);
    EXPECT_EQ (murk["subMode"], 1.0f); // the "tucked PD sub"
    EXPECT_EQ (murk["filterModel"], 0.0f);
    EXPECT_GT (murk.route (src (ModSource::modWheel), dst (ModDestination::cutoff)), 0.0f);
}

//==============================================================================
// What the names, categories and descriptions promise.

bool lfoMoves (const FactoryPreset& p)
{
    // An LFO route counts as moving only if the LFO has depth, either fixed above 0 or brought in
    // by a wheel or aftertouch route to lfo1Depth.
    return p.routesFrom (src (ModSource::lfo1))
           && (p["lfo1Depth"] > 0.0f || p.route (src (ModSource::modWheel), dst (ModDestination::lfo1Depth)) != 0.0f
               || p.route (src (ModSource::aftertouch), dst (ModDestination::lfo1Depth)) != 0.0f);
}

bool pitchEnvelope (const FactoryPreset& p)
{
    // Either DCW envelope routed to pitch counts as a pitch envelope.
    return p.route (src (ModSource::dcwEnv1), dst (ModDestination::pitch)) != 0.0f
           || p.route (src (ModSource::dcwEnv2), dst (ModDestination::pitch)) != 0.0f;
}

TEST (FactoryPresets, EverySlotIsOffOrARouteThatCanMove)
{
    for (const auto& preset : factoryPresets())
    {
        for (int n = 1; n <= 4; ++n)
        {
            const auto slot = juce::String (n);
            const int source = (int) preset["mod" + slot + "Source"];
            const int destination = (int) preset["mod" + slot + "Dest"];
            const float amount = preset["mod" + slot + "Amount"];
            SCOPED_TRACE (preset.entry->displayName + ", slot " + slot);

            const bool complete = source != 0 && destination != 0 && amount != 0.0f;
            // A slot is all set or all off: source 2 with destination 0 and amount 0.5 makes
            // complete false but the right side true, so the check fails.
            EXPECT_EQ (complete, source != 0 || destination != 0 || amount != 0.0f) << "half-set slot";
            // A complete LFO slot must also pass lfoMoves, or it routes an LFO with no depth.
            if (complete && source == src (ModSource::lfo1))
            {
                EXPECT_TRUE (lfoMoves (preset)) << "LFO route with the LFO depth at 0";
            }
        }
    }
}

TEST (FactoryPresets, DescriptionsNameOnlyControlsThatAreRouted)
{
    using Promise = std::function<bool (const FactoryPreset&)>;
    // Each word maps to a predicate the preset must satisfy when the word appears; "pressure" and
    // "aftertouch" share one rule.
    const std::vector<std::pair<const char*, Promise>> promises = {
        { "wheel", [] (const FactoryPreset& p) { return p.routesFrom (src (ModSource::modWheel)); } },
        { "aftertouch", [] (const FactoryPreset& p) { return p.routesFrom (src (ModSource::aftertouch)); } },
        { "pressure", [] (const FactoryPreset& p) { return p.routesFrom (src (ModSource::aftertouch)); } },
        { "velocity",
          [] (const FactoryPreset& p) {
              return p.routesFrom (src (ModSource::velocity)) || p["velToDrive"] > 0.0f || p["velToFilterEnv"] > 0.0f;
          } },
        { "lfo", lfoMoves },
        { "noise", [] (const FactoryPreset& p) { return p["noiseLevel"] > -60.0f; } },
        { "legato", [] (const FactoryPreset& p) { return p["legato"] == 1.0f; } },
        { "wide", [] (const FactoryPreset& p) { return p["stereoMode"] == 0.0f; } },
    };

    for (const auto& preset : factoryPresets())
    {
        // Whole words of the name and the description: a "pressure" preset answers to aftertouch.
        const auto text = (preset.entry->displayName + " " + preset.entry->description).toLowerCase();
        juce::String spaced;
        // Every non-alphanumeric character becomes a space, so "mod-wheel," splits into "mod" and
        // "wheel".
        for (auto c = text.getCharPointer(); ! c.isEmpty(); ++c)
            spaced += c.isLetterOrDigit() ? juce::String::charToString (*c) : juce::String (" ");
        const auto words = juce::StringArray::fromTokens (spaced, " ", "");

        for (const auto& [word, holds] : promises)
        {
            // Matching is by whole word on lowercased text, so "wheels" does not trigger the wheel
            // rule.
            if (words.contains (word))
            {
                EXPECT_TRUE (holds (preset)) << preset.entry->displayName << " promises " << word;
            }
        }
    }
}

TEST (FactoryPresets, EachCategoryKeepsItsCharacter)
{
    for (const auto& p : factoryPresets())
    {
        SCOPED_TRACE (p.entry->displayName);
        const auto& c = p.category;

        if (c == "bass-reese")
        {
            // Two oscillators of similar level, detuned so that they beat.
            EXPECT_EQ (p["mode"], 0.0f);
            // osc2 may sit at most 6 dB below osc1, or above it.
            EXPECT_GE (p["osc2Level"], p["osc1Level"] - 6.0f);
            EXPECT_TRUE ((int) p["detuneMode"] == 0 ? p["osc2Detune"] != 0.0f : p["osc2DetuneHz"] != 0.0f);
        }
        else if (c == "bass-sub")
        {
            // The sub oscillator carries the low octave.
            EXPECT_GE (p["subLevel"], -6.0f);
        }
        else if (c == "bass-motion")
        {
            // A slow filter envelope means a nonzero amount with attack plus decay of at least
            // 0.5.
            const bool slowFilterEnvelope = p["filterEnvAmount"] != 0.0f && p["filterAttack"] + p["filterDecay"] >= 0.5f;
            EXPECT_TRUE (lfoMoves (p) || slowFilterEnvelope);
        }
        else if (c == "bass-resonant")
        {
            EXPECT_GE (p["filterReso"], 0.7f);
            EXPECT_GE (p["filterEnvAmount"], 12.0f);
        }
        else if (c == "plucks" || c == "percussion")
        {
            // Struck and decaying to silence while the key is held.
            EXPECT_EQ (p["ampSustain"], 0.0f);
            EXPECT_LE (p["ampAttack"], 0.005f);
            EXPECT_LE (p["ampDecay"], c == "plucks" ? 2.5f : 0.5f);
            if (c == "percussion")
            {
                // Percussion must add a pitch envelope or a filter envelope to the amplitude
                // shape.
                EXPECT_TRUE (pitchEnvelope (p) || p["filterEnvAmount"] != 0.0f);
            }
        }
        else if (c == "textures")
        {
            // Textures need noise above -40, a slow attack and a moving LFO; categories not named
            // in this chain are not checked.
            EXPECT_GT (p["noiseLevel"], -40.0f);
            EXPECT_GE (p["ampAttack"], 0.3f);
            EXPECT_TRUE (lfoMoves (p));
        }
        else if (c == "fx")
        {
            EXPECT_TRUE (pitchEnvelope (p));
        }
    }
}
} // namespace

/*
 * These tests check how the processor saves and restores its state. A saved block is four magic
 * bytes, a little-endian length word, the UTF-8 text of a PARAMS tree and a final zero byte. The
 * small helpers set values the way a host would, teach MIDI controllers through the audio path,
 * build preset trees and pull the tree back out of a block. The tests cover the block layout,
 * round trips, clamping of hostile values and validation of learn entries. They also check that
 * broken or fuzzed blocks leave the state unchanged, that a restore resets the voice, when the
 * modified mark changes, and that a restored state saves back to the same bytes.
 */
#include "core/PluginProcessor.h"
#include "support/MessageLoop.h"
#include "support/StateBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using vorrels::test::save;

namespace
{
// Reads the real, denormalised value from the parameter's atomic, which is what the audio side
// sees.
float raw (VorrelsAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }

void setReal (VorrelsAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    // Converts the real value to 0..1 and goes through setValueNotifyingHost, so listeners such as
    // the modified mark react exactly as they would to a host change.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::unique_ptr<juce::XmlElement> blockXml (const juce::MemoryBlock& block)
{
    // Skips the 8-byte header and leaves out the final zero byte, so the text is size - 9 bytes
    // long. For a 109-byte block that is 100 bytes starting at offset 8.
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8,
                                                   (int) block.getSize() - 9));
}

void learn (VorrelsAudioProcessor& p, const char* id, int controller, int value = 64)
{
    // Arms learning for id and then sends one controller message on channel 1 through
    // processBlock, so the mapping is made on the audio path, as it would be at run time.
    p.beginMidiLearn (id);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 0);
    p.processBlock (buffer, midi);
}

std::unique_ptr<juce::XmlElement> preset (std::initializer_list<std::pair<const char*, const char*>> values)
{
    auto xml = std::make_unique<juce::XmlElement> ("PARAMS");
    for (auto [id, value] : values)
    {
        auto* child = xml->createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        // A null value leaves out the value attribute, which lets a test build a PARAM with no
        // value at all.
        if (value != nullptr)
            child->setAttribute ("value", value);
    }
    return xml;
}

void expectAllFiniteAndInRange (VorrelsAudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
    {
        // Assumes every parameter is a RangedAudioParameter; a value must be finite and lie
        // between its range's start and end.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float value = p.apvts.getRawParameterValue (ranged->paramID)->load();
        ASSERT_TRUE (std::isfinite (value)) << ranged->paramID;
        const auto& range = ranged->getNormalisableRange();
        ASSERT_GE (value, range.start) << ranged->paramID;
        ASSERT_LE (value, range.end) << ranged->paramID;
    }
}
} // namespace

TEST (SavedState, FreshBlockLayout)
{
    VorrelsAudioProcessor p;
    const auto block = save (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    // The length word counts only the text: the total size minus the 8 header bytes and the
    // trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) bytes + 8, 5) == "<?xml");

    auto xml = blockXml (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));

    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        auto* parameter = p.apvts.getParameter (child->getStringAttribute ("id"));
        ASSERT_NE (parameter, nullptr);
        ASSERT_TRUE (child->hasAttribute ("value"));
        // The default is stored normalised, so it is converted to a real value before being
        // compared with the saved attribute.
        EXPECT_NEAR (child->getDoubleAttribute ("value"), parameter->convertFrom0to1 (parameter->getDefaultValue()), 1e-4);
    }
    // A fresh state writes all 82 parameters. With nothing learned there is no MIDILEARN element
    // at all, not even an empty one.
    EXPECT_EQ (params, 82);
    EXPECT_EQ (xml->getChildByName ("MIDILEARN"), nullptr);

    auto* ui = xml->getChildByName ("UISTATE");
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getStringAttribute ("presetDirty"), "0");
    EXPECT_EQ (ui->getStringAttribute ("activeView"), "0");
    EXPECT_FALSE (ui->hasAttribute ("presetName"));
    EXPECT_FALSE (ui->hasAttribute ("presetSource"));
    // UISTATE must be the last child of the tree.
    EXPECT_EQ (xml->getChildElement (xml->getNumChildElements() - 1), ui);
}

TEST (SavedState, SaveRestoreSaveRoundTrip)
{
    VorrelsAudioProcessor a;
    setReal (a, "filterCutoff", 700.0f);
    setReal (a, "octave", 3.0f);
    setReal (a, "filterEnabled", 0.0f);
    learn (a, "drive", 21);
    learn (a, "filterReso", 7);
    learn (a, "osc1Level", 21); // a controller maps to its newest parameter
    a.setPresetIdentity ("Murk Line", "factory:murk_line.xml");
    // Drive is changed after the identity is set, so the saved state carries a set modified mark
    // that the restored processor must take over.
    setReal (a, "drive", 6.0f);
    a.activeView = 2;

    const auto first = save (a);

    VorrelsAudioProcessor b;
    b.setStateInformation (first.getData(), (int) first.getSize());
    const auto second = save (b);
    const auto x1 = blockXml (first), x2 = blockXml (second);

    for (auto* child : x1->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        // Each parameter in the first save must come back in the second processor with the same
        // real value.
        EXPECT_NEAR (raw (b, id.toRawUTF8()), raw (a, id.toRawUTF8()), 1e-5f) << id;
    }

    EXPECT_EQ (b.learnedParameterFor (21), b.findParameterIndex ("osc1Level"));
    EXPECT_EQ (b.learnedParameterFor (7), b.findParameterIndex ("filterReso"));
    EXPECT_EQ (b.getPresetName(), "Murk Line");
    EXPECT_EQ (b.getPresetSource(), "factory:murk_line.xml");
    EXPECT_TRUE (b.presetDirty.load());
    EXPECT_EQ (b.activeView, 2);

    int learnElements = 0, uiElements = 0;
    // Restoring and then saving again must not duplicate the MIDILEARN or UISTATE elements.
    for (auto* child : x2->getChildIterator())
    {
        learnElements += child->hasTagName ("MIDILEARN") ? 1 : 0;
        uiElements += child->hasTagName ("UISTATE") ? 1 : 0;
    }
    EXPECT_EQ (learnElements, 1);
    EXPECT_EQ (uiElements, 1);

    auto* map = x2->getChildByName ("MIDILEARN");
    // Only two entries remain because the later learn of controller 21 replaced its drive mapping.
    // The entries come out ordered by controller number, 7 before 21.
    ASSERT_EQ (map->getNumChildElements(), 2);
    EXPECT_EQ (map->getChildElement (0)->getIntAttribute ("cc"), 7);
    EXPECT_EQ (map->getChildElement (1)->getIntAttribute ("cc"), 21);
    EXPECT_EQ (map->getChildElement (1)->getStringAttribute ("param"), "osc1Level");
    // Passing false means attribute order must match too, so a re-save reproduces the first tree
    // exactly.
    EXPECT_TRUE (x1->isEquivalentTo (x2.get(), false));

    // A state without learned controllers or name clears them on restore.
    VorrelsAudioProcessor fresh;
    const auto empty = save (fresh);
    // Restoring a fresh processor's block must clear the learned controllers, the name, the
    // modified mark and the view, and bring filterEnabled back to 1.
    b.setStateInformation (empty.getData(), (int) empty.getSize());
    EXPECT_EQ (b.learnedParameterFor (21), -1);
    EXPECT_EQ (b.getPresetName(), "");
    EXPECT_FALSE (b.presetDirty.load());
    EXPECT_EQ (b.activeView, 0);
    EXPECT_FLOAT_EQ (raw (b, "filterEnabled"), 1.0f);
}

TEST (SavedState, ValuesAreSanitisedAndHeldToTheirRanges)
{
    // Each case gives the text stored for one parameter and the real value it must end up with.
    // Values below the range come back as its start, values above it as its end (octave 7 gives
    // 4). Non-finite or unreadable text, or a missing value, gives the listed value.
    struct Case { const char* id; const char* value; float expected; };
    const Case cases[] = {
        { "osc2Level", "-90", -60.0f },
        { "ampAttack", "0", 0.001f },
        { "osc2Detune", "500", 100.0f },
        { "octave", "7", 4.0f },
        { "legato", "0.7", 1.0f },
        { "filterCutoff", "nan", 20000.0f },
        { "drive", "1e39", 0.0f },
        { "outputGain", nullptr, -6.0f },
        { "osc1Level", "abc", 0.0f },
        { "mod1Amount", "-inf", 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        VorrelsAudioProcessor p;
        // The parameter is first moved to 0.37 normalised, so the expected value has to be written
        // by the restore and cannot just be left over.
        setReal (p, c.id, p.apvts.getParameter (c.id)->convertFrom0to1 (0.37f));
        // The unknown id is added to each preset to show that it is ignored without disturbing
        // anything else.
        auto xml = preset ({ { c.id, c.value }, { "noSuchParameter", "3" } });
        p.replaceStateFromXml (*xml);
        EXPECT_NEAR (raw (p, c.id), c.expected, 1e-5f);
        // The value in the state tree must agree with the atomic, not only the audio-side value.
        EXPECT_NEAR ((float) p.apvts.copyState().getChildWithProperty ("id", c.id)["value"], c.expected, 1e-5f);
        expectAllFiniteAndInRange (p);
    }
}

TEST (SavedState, UnnamedParametersKeepTheirValues)
{
    VorrelsAudioProcessor p;
    setReal (p, "filterEnabled", 0.0f);
    setReal (p, "lfoSyncBpm", 97.0f);
    setReal (p, "drive", 12.0f);

    // The preset names only filterCutoff, so the three values set above must survive the
    // replacement.
    p.replaceStateFromXml (*preset ({ { "filterCutoff", "700.0" } }));
    EXPECT_FLOAT_EQ (raw (p, "filterEnabled"), 0.0f);
    EXPECT_FLOAT_EQ (raw (p, "lfoSyncBpm"), 97.0f);
    EXPECT_FLOAT_EQ (raw (p, "drive"), 12.0f);
    EXPECT_NEAR (raw (p, "filterCutoff"), 700.0f, 1e-3f);

    // Every PARAM of the state carries a value afterwards, and the saved state keeps them all.
    const auto state = p.apvts.copyState();
    int params = 0;
    for (const auto& child : state)
        if (child.hasType ("PARAM"))
        {
            ++params;
            EXPECT_TRUE (child.hasProperty ("value")) << child["id"].toString();
        }
    // The tree still holds all 82 PARAM children, each with a value, even though the preset named
    // only one.
    EXPECT_EQ (params, 82);

    const auto block = save (p);
    VorrelsAudioProcessor q;
    // The target starts from a different lfoSyncBpm, so reading back 97 proves the saved value was
    // restored.
    setReal (q, "lfoSyncBpm", 200.0f);
    q.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (raw (q, "filterEnabled"), 0.0f);
    EXPECT_FLOAT_EQ (raw (q, "lfoSyncBpm"), 97.0f);
}

TEST (SavedState, BrokenBlocksChangeNothing)
{
    VorrelsAudioProcessor reference;
    setReal (reference, "drive", 9.0f);
    const auto good = save (reference);

    // Copies the good block and overwrites bytes 4 to 7 with the given length, lowest byte first.
    auto withLength = [&] (juce::uint32 length) {
        juce::MemoryBlock b (good);
        juce::ByteOrder::littleEndianInt (b.getData());
        auto* bytes = static_cast<juce::uint8*> (b.getData());
        bytes[4] = (juce::uint8) length;
        bytes[5] = (juce::uint8) (length >> 8);
        bytes[6] = (juce::uint8) (length >> 16);
        bytes[7] = (juce::uint8) (length >> 24);
        return b;
    };

    juce::MemoryBlock wrongMagic (good);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    juce::MemoryBlock notXml;
    notXml.append ("VC2!", 4);
    // The length word matches the 9 text bytes, so only the content fails to parse.
    const juce::uint32 len = 9;
    notXml.append (&len, 4);
    notXml.append ("not <xml>", 9);
    notXml.append ("", 1);

    juce::MemoryBlock brokenUtf8;
    brokenUtf8.append ("VC2!", 4);
    // The length matches, but the text ends with a byte that starts a multi-byte UTF-8 sequence
    // and is never completed.
    const juce::uint32 brokenLength = 8;
    brokenUtf8.append (&brokenLength, 4);
    brokenUtf8.append ("<PARAMS\xf0", 8);
    brokenUtf8.append ("", 1);

    juce::MemoryBlock otherRoot;
    // Built with the same helper the learn-map test uses for valid blocks, so only the root tag is
    // wrong.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMEONE_ELSES"), otherRoot);

    struct Case { const char* name; juce::MemoryBlock block; };
    const Case cases[] = {
        { "too short", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "length 0", withLength (0) },
        { "length above 2^31 - 1", withLength (0x80000000u) },
        { "not XML", notXml },
        { "another root", otherRoot },
        { "broken UTF-8 at the end", brokenUtf8 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VorrelsAudioProcessor p;
        // The processor is prepared so that the note-on sent below is actually played.
        p.prepareToPlay (44100.0, 64);
        learn (p, "drive", 30);
        p.setPresetIdentity ("Keep", "user:/tmp/keep.xml");
        setReal (p, "osc1Level", -12.0f);
        const auto before = save (p);

        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        // The save after the failed restore must match the save before it byte for byte: values,
        // learn map, identity and modified mark all unchanged.
        EXPECT_EQ (save (p), before);

        // No reset requested: a held note keeps sounding.
        juce::AudioBuffer<float> buffer (2, 16);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        // A broken block given while a note is held must not request the voice reset that a good
        // restore does, so note 60 still sounds after the next block.
        p.setStateInformation (c.block.getData(), (int) c.block.getSize());
        juce::MidiBuffer none;
        p.processBlock (buffer, none);
        EXPECT_EQ (p.currentNote.load(), 60);
    }

    // The same checks for a preset tree.
    VorrelsAudioProcessor p;
    setReal (p, "drive", 5.0f);
    // A preset tree with a foreign root changes no value and leaves the modified mark that the
    // setReal call set.
    p.replaceStateFromXml (juce::XmlElement ("SOMEONE_ELSES"));
    EXPECT_FLOAT_EQ (raw (p, "drive"), 5.0f);
    EXPECT_TRUE (p.presetDirty.load());
}

TEST (SavedState, RestoreRequestsAVoiceReset)
{
    VorrelsAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    // One block with a note-on makes 60 the current note before the restore.
    p.processBlock (buffer, midi);
    ASSERT_EQ (p.currentNote.load(), 60);

    const auto block = save (p);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (p.currentNote.load(), 60); // the audio thread takes the request at its next block

    juce::MidiBuffer none;
    p.processBlock (buffer, none);
    // The reset clears both the processor's current note and the voice's sounding note.
    EXPECT_EQ (p.currentNote.load(), -1);
    EXPECT_EQ (p.getVoice().soundingNote, -1);
}

TEST (SavedState, ModifiedMarkFollowsChangesButNotReplacements)
{
    VorrelsAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    EXPECT_FALSE (p.presetDirty.load());

    // Replacing the state from a preset changes values but must leave the mark clear.
    p.replaceStateFromXml (*preset ({ { "drive", "3.0" }, { "osc1Level", "-3.0" } }));
    EXPECT_FALSE (p.presetDirty.load());

    setReal (p, "drive", 4.0f); // a control or the host
    EXPECT_TRUE (p.presetDirty.load());

    p.setPresetName ("Renamed");
    EXPECT_TRUE (p.presetDirty.load());
    EXPECT_EQ (p.getPresetName(), "Renamed");

    // Setting the identity stores a saved preset and clears the mark, while setPresetName alone
    // sets it.
    p.setPresetIdentity ("Saved", "user:/x/Saved.xml");
    EXPECT_FALSE (p.presetDirty.load());

    // A learned controller marks it through the timer.
    learn (p, "filterReso", 71, 100);
    // The mark only follows a learned controller once the message thread has run, so the loop
    // pumps messages until the flag turns true.
    EXPECT_TRUE (vorrels::test::runMessagesUntil ([&] { return p.presetDirty.load(); }));

    // A learned value still waiting for the timer does not overwrite a preset loaded meanwhile.
    p.setPresetIdentity ("Saved", "user:/x/Saved.xml");
    juce::AudioBuffer<float> buffer (2, 16);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 71, 10), 0);
    // A new controller value is sent to the learned filterReso, and a preset is loaded before any
    // message runs. After 120 ms of dispatch, the pending controller value must not override the
    // preset's 0.9 or set the mark.
    p.processBlock (buffer, midi);
    p.replaceStateFromXml (*preset ({ { "filterReso", "0.9" } }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
    // Reads the host-facing normalised value rather than the atomic, since that is what a late
    // controller update would overwrite.
    EXPECT_FLOAT_EQ (p.apvts.getParameter ("filterReso")->convertFrom0to1 (p.apvts.getParameter ("filterReso")->getValue()), 0.9f);
    EXPECT_FALSE (p.presetDirty.load());
}

TEST (SavedState, LearnMapEntriesAreValidated)
{
    auto state = [] (const juce::String& learnXml) {
        VorrelsAudioProcessor source;
        // fromUTF8 with no length reads up to the block's trailing zero byte.
        auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (save (source).getData()) + 8));
        xml->prependChildElement (juce::parseXML (learnXml).release());
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    };

    // The entries test, in turn, a controller above 127, a missing controller, an unknown
    // parameter, an element that is not MAP, and a controller given twice. Only the later of the
    // two controller 9 entries may survive.
    const auto block = state ("<MIDILEARN><MAP cc=\"128\" param=\"drive\"/><MAP param=\"drive\"/>"
                              "<MAP cc=\"5\" param=\"nope\"/><OTHER cc=\"6\" param=\"drive\"/>"
                              "<MAP cc=\"9\" param=\"drive\"/><MAP cc=\"9\" param=\"filterReso\"/></MIDILEARN>");
    VorrelsAudioProcessor p;
    p.setStateInformation (block.getData(), (int) block.getSize());
    // All 128 controller numbers are checked, so no rejected entry leaves a mapping behind.
    for (int cc = 0; cc < 128; ++cc)
        EXPECT_EQ (p.learnedParameterFor (cc), cc == 9 ? p.findParameterIndex ("filterReso") : -1) << cc;
}

TEST (SavedState, CopyForUserPresetsLeavesOutLearnAndIdentity)
{
    VorrelsAudioProcessor a;
    learn (a, "drive", 12);
    a.setPresetIdentity ("Name", "user:/home/someone/preset.xml");
    const auto block = save (a);

    VorrelsAudioProcessor b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    // The copy used for user presets holds only the 82 PARAM children. The learn map, name and
    // source stay with the session.
    auto xml = b.copyStateAsXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    EXPECT_EQ (xml->getChildByName ("MIDILEARN"), nullptr);
    EXPECT_EQ (xml->getChildByName ("UISTATE"), nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 82);
}

TEST (SavedState, FuzzedBlocksAndPresetsNeverBreakTheState)
{
    VorrelsAudioProcessor source;
    setReal (source, "drive", 7.0f);
    learn (source, "octave", 3);
    const auto good = save (source);
    const auto goodText = blockXml (good)->toString();

    VorrelsAudioProcessor p;
    p.prepareToPlay (44100.0, 64);
    // A fixed seed makes every run feed the same 3000 inputs, so a failure can be reproduced.
    juce::Random random (1234);
    const juce::StringArray values { "nan", "inf", "-1e39", "1e39", "", "abc", "0x10", "-0", "99999", "-99999", "0.5", "1e-45" };

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock block;
        // Rounds cycle through three kinds: random bytes, a damaged copy of a good block, and
        // valid XML holding hostile values.
        switch (round % 3)
        {
            case 0: // random bytes, sometimes with the right magic
            {
                block.setSize ((size_t) random.nextInt (64));
                random.fillBitsRandomly (block.getData(), block.getSize());
                if (block.getSize() >= 4 && random.nextBool())
                    std::memcpy (block.getData(), "VC2!", 4);
                break;
            }
            case 1: // the good block with a few bytes changed or cut
            {
                block = good;
                for (int k = random.nextInt (8); --k >= 0;)
                    static_cast<juce::uint8*> (block.getData())[random.nextInt ((int) block.getSize())] = (juce::uint8) random.nextInt (256);
                if (random.nextBool())
                    block.setSize ((size_t) random.nextInt ((int) block.getSize() + 1));
                break;
            }
            default: // well-formed XML with hostile values, as a block and as a preset
            {
                auto xml = juce::parseXML (goodText);
                for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
                    if (random.nextInt (4) == 0)
                        child->setAttribute ("value", values[random.nextInt (values.size())]);
                juce::AudioProcessor::copyXmlToBinary (*xml, block);
                // Hostile trees also go through the preset path, before the same tree is restored
                // as a block.
                p.replaceStateFromXml (*xml);
                break;
            }
        }

        p.setStateInformation (block.getData(), (int) block.getSize());
        expectAllFiniteAndInRange (p);
        // Stops at the first fatal failure instead of reporting the same problem for every
        // remaining round.
        if (HasFatalFailure())
            return;
    }
}

namespace
{
/** Sets every parameter to a random normalised value, as a host or validator would. */
void randomiseAsHost (VorrelsAudioProcessor& p, juce::Random& random)
{
    for (auto* parameter : p.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
}
} // namespace

TEST (SavedState, RestoringASavedStateGivesBackTheSameBytes)
{
    juce::Random random (1807);
    VorrelsAudioProcessor source, other;
    // Failures are counted rather than asserted, so that 300 sets give one result per kind of
    // failure.
    int mismatches = 0, strayNormalised = 0;

    for (int set = 0; set < 300; ++set)
    {
        randomiseAsHost (source, random);
        const auto saved = save (source);

        // Into the processor that saved it after other changes, and into a second one.
        randomiseAsHost (source, random);
        randomiseAsHost (other, random);
        for (auto* target : { &source, &other })
        {
            target->setStateInformation (saved.getData(), (int) saved.getSize());
            if (save (*target) != saved)
                ++mismatches;

            // A discrete parameter's normalised value is exactly the one of its real value.
            for (auto* parameter : target->getParameters())
            {
                auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                // Continuous parameters, which have no step, are skipped.
                if (ranged->getNormalisableRange().interval <= 0.0f)
                    continue;
                const float real = target->apvts.getRawParameterValue (ranged->paramID)->load();
                if (ranged->getValue() != ranged->convertTo0to1 (real))
                    ++strayNormalised;
            }
        }
    }

    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (strayNormalised, 0);
}

// A name typed or pasted longer than a saved one reads back is held to that length, so that what the
// window shows is what a save and a restart give back.
TEST (SavedState, ANameIsHeldToTheLengthThatReadsBack)
{
    const auto typed = juce::String::repeatedString ("n", 2000);
    // The held name is the first maximumNameLength characters of the typed one.
    const auto held = typed.substring (0, VorrelsAudioProcessor::maximumNameLength);

    VorrelsAudioProcessor p;
    p.setPresetName (typed);
    EXPECT_EQ (p.getPresetName(), held);
    // setPresetIdentity truncates in the same way as setPresetName.
    p.setPresetIdentity (typed, "user:/x/n.xml");
    EXPECT_EQ (p.getPresetName(), held);

    juce::MemoryBlock block;
    p.getStateInformation (block);
    VorrelsAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getPresetName(), held);
}

// A length word past the end of the block: the text ends where the block does, even when the bytes
// that follow it in memory would complete the tree.
TEST (SavedState, ALengthWordPastTheBlockReadsNothingBeyondIt)
{
    VorrelsAudioProcessor reference;
    setReal (reference, "drive", 9.0f);
    auto bytes = save (reference);

    // The block is cut before the closing '>' and its zero byte, which stay right after it in memory.
    const auto* text = static_cast<const char*> (bytes.getData());
    // A saved block ends with the closing '>' of the tree followed by the zero byte.
    ASSERT_EQ (text[bytes.getSize() - 1], 0);
    ASSERT_EQ (text[bytes.getSize() - 2], '>');
    // Passing a size two bytes short leaves out the closing '>' and the zero byte. Both are still
    // in memory right after the passed range.
    const auto cut = bytes.getSize() - 2;
    // The length word is set 100 bytes past the block's end, written little-endian on any
    // platform.
    const auto pastTheEnd = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.getSize() + 100);
    std::memcpy (static_cast<char*> (bytes.getData()) + 4, &pastTheEnd, 4);

    VorrelsAudioProcessor p;
    setReal (p, "drive", 2.0f);
    const auto before = save (p);
    p.setStateInformation (bytes.getData(), (int) cut);
    // The cut block is rejected and changes nothing, because the text cannot be completed from
    // bytes outside the passed size.
    EXPECT_EQ (save (p), before);
    EXPECT_FLOAT_EQ (raw (p, "drive"), 2.0f);

    // The same block whole is taken, whatever its length word says.
    p.setStateInformation (bytes.getData(), (int) bytes.getSize());
    EXPECT_FLOAT_EQ (raw (p, "drive"), 9.0f);
}

/*
 * Feeds a MidiRouter raw MIDI bytes against a voice that only records what it is asked, and checks
 * the results: the held-note stack with last-note priority and legato, how events split a block
 * for rendering, the scaling of pitch bend, wheel and pressure, MIDI learn, and the rejection of
 * truncated or corrupt messages. Each fixture binds the router to a fresh processor's parameters.
 * Legato is therefore read from, and learned values written to, that processor's state.
 */
#include "core/MidiRouter.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Stands in for the voice and records what the router asks of it.
struct RecordingVoice
{
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> renders;
    // The voice has no call for wheel, pressure or bend, so the router sets these fields directly.
    // None of them ever shows up in calls.
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };
    float pitchBendSemitones = 0.0f;
    int soundingNote = -1;

    void render (juce::AudioBuffer<float>&, int start, int count) { renders.emplace_back (start, count); }

    void noteOn (int note, float velocity, bool legato)
    {
        soundingNote = note;
        // Velocity arrives scaled to 0..1. Multiplying by 127 and rounding gives back the MIDI
        // byte, so a note-on with velocity 64 records "on 60 64".
        calls.push_back ("on " + std::to_string (note) + " " + std::to_string ((int) std::lround (velocity * 127.0f))
                         + (legato ? " legato" : ""));
    }

    void releaseAll()
    {
        soundingNote = -1;
        calls.push_back ("release");
    }
};

using Bytes = std::vector<juce::uint8>;
// These status bytes are for channel 1: 0x90 is note-on, 0x80 note-off and 0xb0 controller.
Bytes on (int note, int velocity = 100) { return { 0x90, (juce::uint8) note, (juce::uint8) velocity }; }
Bytes off (int note) { return { 0x80, (juce::uint8) note, 0 }; }
Bytes cc (int controller, int value) { return { 0xb0, (juce::uint8) controller, (juce::uint8) value }; }

struct RouterFixture
{
    VorrelsAudioProcessor processor;
    vorrels::MidiRouter router;
    RecordingVoice voice;
    juce::AudioBuffer<float> buffer { 2, 512 };

    // Legato is written into the raw parameter value after bind. It decides whether a second held
    // note slides or retriggers.
    RouterFixture (bool legato = false)
    {
        router.bind (processor.getParameters(), processor.apvts);
        processor.apvts.getRawParameterValue ("legato")->store (legato ? 1.0f : 0.0f);
    }

    void send (const std::vector<Bytes>& messages)
    {
        for (const auto& m : messages)
            router.handleMessage (voice, m.data(), (int) m.size());
    }
};
} // namespace

TEST (MidiRouter, HeldNoteStackGivesLastNotePriority)
{
    struct Case
    {
        const char* name;
        bool legato;
        std::vector<Bytes> events;
        std::vector<std::string> expected;
        // The note the router reports as current after the events, or -1 when none is held.
        int currentNote;
    };

    std::vector<Bytes> allNotes;
    for (int n = 0; n < 128; ++n)
        allNotes.push_back (on (n));
    allNotes.push_back (on (40, 90));

    // A note that is returned to keeps the velocity it was struck with ("on 60 64 legato").
    // Controllers 120 and 123 empty the stack, so a later note-off finds nothing held and releases
    // again. A note-off for an unheld note while another is held does nothing.
    const Case cases[] = {
        { "uncovered note returns legato whatever the parameter", false,
          { on (60, 64), on (62), off (62) }, { "on 60 64", "on 62 100", "on 60 64 legato" }, 60 },
        { "last note released releases the voice", false,
          { on (60), on (62), off (62), off (60) }, { "on 60 100", "on 62 100", "on 60 100 legato", "release" }, -1 },
        { "releasing a covered note changes nothing", false,
          { on (60), on (62), off (60) }, { "on 60 100", "on 62 100" }, 62 },
        { "velocity 0 is a note-off", false, { on (60), on (60, 0) }, { "on 60 100", "release" }, -1 },
        { "second note without legato retriggers", false, { on (60), on (62) }, { "on 60 100", "on 62 100" }, 62 },
        { "second note with legato slides", true, { on (60), on (62) }, { "on 60 100", "on 62 100 legato" }, 62 },
        { "first note is never legato", true, { on (60) }, { "on 60 100" }, 60 },
        { "re-struck only note counts as held", true, { on (60), on (60, 50) }, { "on 60 100", "on 60 50 legato" }, 60 },
        { "re-struck note moves to the top", false,
          { on (60), on (62), on (60, 30), off (60) }, { "on 60 100", "on 62 100", "on 60 30", "on 62 100 legato" }, 62 },
        { "all notes off empties the stack", false, { on (60), on (62), cc (123, 0), off (62) }, { "on 60 100", "on 62 100", "release", "release" }, -1 },
        { "controller 120 too", false, { on (60), cc (120, 0) }, { "on 60 100", "release" }, -1 },
        { "controller 64 does not sustain", false, { cc (64, 127), on (60), off (60) }, { "on 60 100", "release" }, -1 },
        { "note-off for a note never held", false, { on (60), off (61) }, { "on 60 100" }, 60 },
        { "truncated messages are ignored", false, { { 0x90, 60 }, { 0x80 }, { 0xb0, 123 }, { 0xe0, 0 }, { 0xd0 } }, {}, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RouterFixture f (c.legato);
        f.send (c.events);
        EXPECT_EQ (f.voice.calls, c.expected);
        EXPECT_EQ (f.router.currentNote.load(), c.currentNote);
    }

    // All 128 notes fit; a further note-on re-strikes one and moves it to the top.
    RouterFixture f;
    f.send (allNotes);
    EXPECT_EQ (f.router.heldNoteCount(), 128);
    // heldNote indexes the stack from the bottom, so index 127 is the top: the note struck last.
    EXPECT_EQ (f.router.heldNote (127).note, 40);
    EXPECT_EQ (f.voice.calls.back(), "on 40 90");
    EXPECT_EQ (f.router.currentNote.load(), 40);
}

TEST (MidiRouter, EventsSplitTheBlockWithoutChangingTheCalls)
{
    // Traced, the calls are five: on 60, then on 64 (a retrigger, legato off), then on 60 legato
    // when 64 is released, then release when 60 is released, then on 67. The wheel and the bend
    // make no call.
    const std::vector<Bytes> events = { on (60), on (64), cc (1, 64), off (64), { 0xe0, 0, 0x60 }, off (60), on (67) };

    std::vector<std::string> reference;
    // There are three position sets: all events at 0, spread out with one at 600 past the
    // 512-sample buffer, and packed into consecutive samples. Each set must give the same calls.
    for (const auto& positions : { std::vector<int> { 0, 0, 0, 0, 0, 0, 0 },
                                   std::vector<int> { 0, 10, 10, 100, 200, 511, 600 },
                                   std::vector<int> { 5, 6, 7, 8, 9, 10, 11 } })
    {
        RouterFixture f;
        juce::MidiBuffer midi;
        for (size_t i = 0; i < events.size(); ++i)
            midi.addEvent (events[i].data(), (int) events[i].size(), positions[i]);

        f.router.renderBlock (f.voice, f.buffer, midi);

        if (reference.empty())
            reference = f.voice.calls;
        EXPECT_EQ (f.voice.calls, reference);

        // Rendering covers the block once, in order, without empty pieces.
        int next = 0;
        // Each piece starts where the last one ended and is non-empty, so events sharing a
        // position give no zero-length render. The pieces add up to exactly 512.
        for (auto [start, count] : f.voice.renders)
        {
            EXPECT_EQ (start, next);
            EXPECT_GT (count, 0);
            next = start + count;
        }
        EXPECT_EQ (next, 512);
    }
    EXPECT_EQ (reference.size(), 5u);
}

TEST (MidiRouter, PitchBendWheelAndPressure)
{
    struct Case { int value; float semitones; };
    // Bend is 14 bits, low 7 bits first. 0 gives -2, the centre 8192 gives 0, and 16383 gives
    // (16383 - 8192) / 8192 * 2 = 1.99976 semitones. These are sent on channel 4 (0xe3) and still
    // reach the voice.
    for (auto c : { Case { 0, -2.0f }, Case { 8192, 0.0f }, Case { 16383, 1.99976f } })
    {
        RouterFixture f;
        f.send ({ { 0xe3, (juce::uint8) (c.value & 0x7f), (juce::uint8) (c.value >> 7) } });
        EXPECT_NEAR (f.voice.pitchBendSemitones, c.semitones, 1e-5f) << c.value;
    }

    RouterFixture f;
    // 0xd5 is channel pressure on channel 6. Pressure 64 is divided by 127, as is the wheel value.
    f.send ({ cc (1, 127), { 0xd5, 64 } });
    EXPECT_FLOAT_EQ (f.voice.modWheel.load(), 1.0f);
    EXPECT_NEAR (f.voice.aftertouch.load(), 64.0f / 127.0f, 1e-6f);
}

TEST (MidiRouter, LearnArmsOnceAndMapsTheController)
{
    RouterFixture f;
    // Lookup is by exact id, so a different letter case finds nothing.
    const int cutoff = f.router.findParameterIndex ("filterCutoff");
    ASSERT_GE (cutoff, 0);
    EXPECT_EQ (f.router.findParameterIndex ("FilterCutoff"), -1);

    f.router.beginMidiLearn ("filterCutoff");
    EXPECT_TRUE (f.router.isMidiLearning ("filterCutoff"));

    // 120 and 123 never learn, even while armed.
    f.send ({ cc (123, 0), cc (120, 0) });
    EXPECT_TRUE (f.router.isMidiLearning ("filterCutoff"));
    EXPECT_EQ (f.router.controllerMapping (123), -1);
    EXPECT_EQ (f.router.controllerMapping (120), -1);

    // Value 0 of the learned controller sets the cutoff at once to its range minimum, 20. It also
    // leaves normalised 0 pending, which takePendingValue hands out exactly once.
    f.send ({ cc (74, 0) });
    EXPECT_EQ (f.router.controllerMapping (74), cutoff);
    EXPECT_FALSE (f.router.isMidiLearning ("filterCutoff"));
    EXPECT_FLOAT_EQ (f.processor.apvts.getRawParameterValue ("filterCutoff")->load(), 20.0f);

    float pending = -1.0f;
    EXPECT_TRUE (f.router.takePendingValue (cutoff, pending));
    EXPECT_FLOAT_EQ (pending, 0.0f);
    EXPECT_FALSE (f.router.takePendingValue (cutoff, pending));

    // A learned controller 1 moves its parameter and the wheel; choices snap to an item.
    f.router.beginMidiLearn ("octave");
    // Controller 1 still drives the wheel after being learned. 100/127 is 0.787 of travel; over
    // the five octave items that is 0.787 * 4 = 3.15, which snaps to item 3.
    f.send ({ cc (1, 100) });
    EXPECT_FLOAT_EQ (f.processor.apvts.getRawParameterValue ("octave")->load(), 3.0f);
    EXPECT_NEAR (f.voice.modWheel.load(), 100.0f / 127.0f, 1e-6f);

    // An unknown id disarms.
    f.router.beginMidiLearn ("noSuchParameter");
    EXPECT_EQ (f.router.learnTargetIndex(), -1);
    EXPECT_FALSE (f.router.isMidiLearning ("noSuchParameter"));
}

TEST (MidiRouter, MessagesWithADataByteAbove127AreIgnored)
{
    struct Case { const char* name; Bytes message; };
    const Case cases[] = {
        { "note-on with a corrupt note byte", { 0x90, 0xbc, 100 } },
        { "note-on with a corrupt velocity byte", { 0x90, 60, 0x80 } },
        { "note-off with a corrupt note byte", { 0x80, 0xbc, 0 } },
        { "note-off with a corrupt velocity byte", { 0x80, 60, 0xff } },
        { "controller number that would read as all notes off", { 0xb0, 0xfb, 0 } },
        { "controller number that would read as the wheel", { 0xb0, 0x81, 100 } },
        { "controller value", { 0xb0, 1, 0xe4 } },
        { "pitch bend low byte", { 0xe0, 0xff, 0x7f } },
        { "pitch bend high byte", { 0xe0, 0x00, 0x90 } },
        { "channel pressure", { 0xd0, 0xc0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RouterFixture f;
        // Learn is armed so that a corrupt controller would be learned if it were read. The held
        // note gives state that a corrupt note or bend could disturb.
        f.router.beginMidiLearn ("drive");
        f.send ({ on (60) });
        f.send ({ c.message });

        // Every field must still be as the single note-on left it: the message changed nothing at
        // all.
        EXPECT_EQ (f.voice.calls, std::vector<std::string> { "on 60 100" });
        EXPECT_EQ (f.router.heldNoteCount(), 1);
        EXPECT_EQ (f.router.currentNote.load(), 60);
        EXPECT_EQ (f.voice.pitchBendSemitones, 0.0f);
        EXPECT_EQ (f.voice.modWheel.load(), 0.0f);
        EXPECT_EQ (f.voice.aftertouch.load(), 0.0f);
        EXPECT_TRUE (f.router.isMidiLearning ("drive")); // a corrupt controller learns nothing
    }
}

"""The factory presets of Vorrels: categories, names, descriptions, signatures and sound settings.

Edit here, then run  python3 tools/presets/presets.py  to write the preset files and the manifest.

How to read a preset below:
  - it names only what differs from the parameter defaults ("init clean" names nothing);
  - choices are written as their item text ("ladder", "mod wheel", "-1"), switches as True/False,
    times in seconds, levels in dB, detune in cents (or Hz with detuneMode="hz"), cutoff in Hz;
  - osc1Env, osc2Env, filterEnv and amp are (attack, decay, sustain, release);
  - mods fills the four modulation slots in order with (source, destination, amount[, curve]);
    a preset without mods keeps the default slot 1, velocity on amp at 0.5;
  - the "dcw env osc" sources are the oscillators' DCW envelopes: with that oscillator's DCW depth at 0
    they are free envelopes for pitch drops and sweeps;
  - an LFO route only moves when lfo1Depth is above 0 (or something modulates the depth);
  - sync("1/8") is the rate value that selects that division when lfo1Sync is "sync".
The six parameters a factory file never stores (sub routing, drive and filter switches, drive
position, sync bpm, LFO retrigger) cannot be set here.
"""

import math

from parameters import SYNC_DIVISIONS

CATEGORIES = [
    # id, name (the dot is U+00B7)
    ("init", "INIT"),
    ("bass-reese", "BASS \u00b7 REESE"),
    ("bass-sub", "BASS \u00b7 SUB"),
    ("bass-mid", "BASS \u00b7 MID"),
    ("bass-motion", "BASS \u00b7 MOTION"),
    ("bass-resonant", "BASS \u00b7 RESONANT"),
    ("leads", "LEADS"),
    ("plucks", "PLUCKS"),
    ("textures", "TEXTURES"),
    ("percussion", "PERCUSSION"),
    ("fx", "FX"),
]

PRESETS = []


def sync(division):
    """The "lfo1Rate" value whose normalised position rounds to this sync division."""
    index = SYNC_DIVISIONS.index(division)
    skew = math.log(0.5) / math.log((math.sqrt(0.05 * 20.0) - 0.05) / (20.0 - 0.05))
    value = round(0.05 + (20.0 - 0.05) * (index / 9.0) ** (1.0 / skew), 4)
    assert round(((value - 0.05) / (20.0 - 0.05)) ** skew * 9.0) == index
    return value


def preset(category, name, description, flagship=False, signature=(), mods=None, **values):
    PRESETS.append(dict(category=category, name=name, description=description, flagship=flagship,
                        signature=list(signature), mods=mods, values=values))


# ------------------------------------------------------------------------------------------------
# INIT

preset("init", "init clean",
       "the blank page \u00b7 one plain cosine, filter open, nothing moving")

preset("init", "init shape",
       "one PD saw and its DCW envelope \u00b7 bright at the strike, settling to a softer edge",
       osc1DcwDepth=0.8, osc1Env=(0.005, 0.6, 0.45, 0.3),
       outputGain=-8.0)

preset("init", "init reese",
       "the plain Reese \u00b7 two PD saws 7 cents apart through an open ladder",
       osc1DcwDepth=0.7, osc1Env=(0.005, 0.5, 1.0, 0.3),
       osc2DcwDepth=0.7, osc2Env=(0.005, 0.5, 1.0, 0.3), osc2Level=0.0, osc2Detune=7.0,
       filterCutoff=2000.0, outputGain=-14.0)

preset("init", "init sub",
       "the plain low end \u00b7 a cosine with the sine sub an octave below",
       osc1Level=-3.0, subLevel=-3.0, outputGain=-8.0)

# ------------------------------------------------------------------------------------------------
# BASS · REESE: two oscillators beating against each other.

preset("bass-reese", "murk line",
       "dark slow-beating Reese \u00b7 warm drive, tucked PD sub, wheel opens the top",
       flagship=True,
       signature=[("DETUNE", "+5\u00a2"), ("CUTOFF", "700 hz"), ("DRIVE", "4 db"), ("SUB", "-6 db"),
                  ("FILTER", "ladder"), ("MOD", "wheel top")],
       osc1DcwDepth=0.75, osc1Env=(0.005, 0.8, 0.85, 0.3),
       osc2DcwDepth=0.75, osc2Env=(0.005, 0.8, 0.85, 0.3), osc2Level=0.0, osc2Detune=5.0,
       oscDrift=0.15,
       subMode="pd", subWave="halfsine", subDcwDepth=0.35, subLevel=-6.0,
       drive=4.0, driveAutoMakeup=True,
       filterCutoff=700.0, filterReso=0.22, filterEnvAmount=10.0, velToFilterEnv=0.3,
       filterEnv=(0.005, 0.45, 0.35, 0.3),
       amp=(0.004, 0.3, 0.9, 0.22),
       mods=[("velocity", "amp", 0.35), ("mod wheel", "cutoff", 0.5)])

preset("bass-reese", "glass reese",
       "bright glassy Reese \u00b7 resonant PD saws 9 cents apart, wide, a slow LFO turns the glass",
       osc1Wave="ressaw", osc1DcwDepth=0.45, osc1Env=(0.005, 0.5, 1.0, 0.3),
       osc2Wave="ressaw", osc2DcwDepth=0.5, osc2Env=(0.005, 0.5, 1.0, 0.3), osc2Level=-1.0, osc2Detune=9.0,
       stereoMode="wide",
       filterModel="state", filterCutoff=3200.0, filterReso=0.3,
       amp=(0.01, 0.4, 0.85, 0.3),
       lfo1Rate=0.3, lfo1Depth=1.0,
       outputGain=-12.0,
       mods=[("velocity", "amp", 0.4), ("lfo 1", "osc2 dcw", 0.15)])

preset("bass-reese", "hollow drift",
       "hollow square Reese \u00b7 drifting pitch, free phases, a round ladder",
       osc1Wave="square", osc1DcwDepth=0.85, osc1Env=(0.005, 0.5, 0.9, 0.3),
       osc2Wave="square", osc2DcwDepth=0.85, osc2Env=(0.005, 0.5, 0.9, 0.3), osc2Level=-1.0, osc2Detune=6.0,
       oscDrift=0.6, phaseMode="free",
       subLevel=-12.0,
       filterCutoff=1100.0, filterReso=0.15, filterEnvAmount=6.0, filterEnv=(0.005, 0.5, 0.4, 0.3),
       amp=(0.008, 0.3, 0.95, 0.25),
       outputGain=-12.5,
       mods=[("velocity", "amp", 0.4)])

preset("bass-reese", "pressure fold",
       "folded Reese \u00b7 aftertouch drives the wavefolder harder and lifts the cutoff",
       osc1DcwDepth=0.5, osc1Env=(0.005, 0.5, 1.0, 0.3),
       osc2DcwDepth=0.5, osc2Env=(0.005, 0.5, 1.0, 0.3), osc2Level=-2.0, osc2Detune=7.0,
       drive=5.0, driveMode="fold", driveAutoMakeup=True, driveGain=-2.0,
       filterCutoff=1400.0, filterReso=0.2, filterEnvAmount=8.0, filterEnv=(0.005, 0.4, 0.4, 0.3),
       amp=(0.005, 0.3, 0.9, 0.2),
       outputGain=-4.0,
       mods=[("velocity", "amp", 0.4), ("aftertouch", "drive", 0.35), ("aftertouch", "cutoff", 0.12)])

preset("bass-reese", "constant beat",
       "Reese with the same beat on every key \u00b7 0.8 Hz detune, diode filter, velocity opens the envelope",
       flagship=True,
       signature=[("DETUNE", "+0.8 hz"), ("CUTOFF", "900 hz"), ("DRIVE", "6 db"), ("SUB", "-9 db"),
                  ("FILTER", "diode"), ("MOD", "velocity env")],
       osc1DcwDepth=0.7, osc1Env=(0.005, 0.5, 1.0, 0.3),
       osc2DcwDepth=0.7, osc2Env=(0.005, 0.5, 1.0, 0.3), osc2Level=0.0,
       detuneMode="hz", osc2DetuneHz=0.8,
       subLevel=-9.0,
       drive=6.0, driveAutoMakeup=True,
       filterModel="diode", filterCutoff=900.0, filterReso=0.3, filterEnvAmount=12.0,
       filterEnv=(0.003, 0.35, 0.3, 0.25),
       amp=(0.003, 0.3, 0.9, 0.2),
       outputGain=-1.0,
       mods=[("velocity", "amp", 0.3), ("velocity", "filter env", 0.25)])

preset("bass-reese", "diode weight",
       "heavy Reese \u00b7 saw against square, diode drive into the diode filter, a sine sub for weight",
       osc1DcwDepth=0.8, osc1Env=(0.005, 0.5, 1.0, 0.3),
       osc2Wave="square", osc2DcwDepth=0.7, osc2Env=(0.005, 0.5, 1.0, 0.3), osc2Level=-2.0, osc2Detune=8.0,
       subLevel=-6.0,
       drive=9.0, driveMode="diode", driveAutoMakeup=True, driveGain=3.5,
       filterModel="diode", filterCutoff=600.0, filterReso=0.35, filterEnvAmount=14.0,
       filterEnv=(0.003, 0.3, 0.25, 0.25),
       amp=(0.003, 0.4, 0.85, 0.18),
       outputGain=-11.5,
       mods=[("velocity", "amp", 0.3)])

preset("bass-reese", "wide crawl",
       "wide stereo Reese that crawls \u00b7 detune spread left and right, a slow LFO walks the beat",
       osc1DcwDepth=0.65, osc1Env=(0.01, 0.5, 1.0, 0.3),
       osc2DcwDepth=0.65, osc2Env=(0.01, 0.5, 1.0, 0.3), osc2Level=0.0, osc2Detune=11.0,
       stereoMode="wide", oscDrift=0.3,
       filterCutoff=1500.0, filterReso=0.2, filterEnvAmount=5.0,
       amp=(0.01, 0.3, 0.9, 0.35),
       lfo1Rate=0.12, lfo1Depth=1.0,
       outputGain=-14.0,
       mods=[("velocity", "amp", 0.4), ("lfo 1", "osc2 detune", 0.06)])

preset("bass-reese", "rubber void",
       "rubbery hollow Reese \u00b7 pulse waves bounce through the phase filter's moving notches",
       osc1Wave="pulse", osc1DcwDepth=0.6, osc1Env=(0.002, 0.18, 0.3, 0.2),
       osc2Wave="pulse", osc2DcwDepth=0.6, osc2Env=(0.002, 0.18, 0.3, 0.2), osc2Level=-1.0, osc2Detune=6.0,
       subLevel=-8.0,
       filterModel="phase", filterCutoff=700.0, filterReso=0.7, filterEnvAmount=18.0,
       filterEnv=(0.002, 0.25, 0.2, 0.2),
       amp=(0.003, 0.35, 0.85, 0.2),
       outputGain=-11.0,
       mods=[("velocity", "amp", 0.4), ("dcw env osc 1", "cutoff", 0.15)])

preset("bass-reese", "iron split",
       "metallic split Reese \u00b7 resonant trapezoid against a saw, detune split wide, a folded edge",
       osc1Wave="restrapezoid", osc1DcwDepth=0.3, osc1Env=(0.002, 0.4, 1.0, 0.2),
       osc2DcwDepth=0.8, osc2Env=(0.002, 0.4, 1.0, 0.2), osc2Level=-3.0, osc2Detune=13.0,
       stereoMode="wide",
       drive=3.0, driveMode="fold", driveAutoMakeup=True, driveGain=-3.5,
       filterCutoff=2500.0, filterReso=0.15, filterEnvAmount=4.0,
       amp=(0.002, 0.25, 0.8, 0.2),
       outputGain=-5.0,
       mods=[("velocity", "amp", 0.4), ("key", "osc1 dcw", -0.2)])

preset("bass-reese", "steady roller",
       "rolling Reese \u00b7 tight 4-cent detune, an LFO locked to 1/8 rolls the ladder in time",
       osc1DcwDepth=0.7, osc1Env=(0.003, 0.5, 1.0, 0.2),
       osc2DcwDepth=0.7, osc2Env=(0.003, 0.5, 1.0, 0.2), osc2Level=0.0, osc2Detune=4.0,
       subLevel=-8.0,
       drive=3.0, driveAutoMakeup=True,
       filterCutoff=1000.0, filterReso=0.25, filterEnvAmount=6.0, filterEnv=(0.003, 0.3, 0.4, 0.2),
       amp=(0.003, 0.2, 0.9, 0.15),
       lfo1Shape="tri", lfo1Sync="sync", lfo1Rate=sync("1/8"), lfo1Depth=1.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "cutoff", 0.1)])

# ------------------------------------------------------------------------------------------------
# BASS · SUB: the low octave, sines first.

preset("bass-sub", "foundation sine",
       "pure sine foundation \u00b7 cosine over a sine sub, key-tracked state filter, wheel adds the halfsine's edge",
       flagship=True,
       signature=[("WAVE", "halfsine"), ("SUB", "-4 db"), ("FILTER", "state"), ("CUTOFF", "150 hz"),
                  ("GLIDE", "40 ms"), ("MOD", "wheel shape")],
       osc1Wave="halfsine", osc1Level=-3.0, osc1Env=(0.005, 0.5, 1.0, 0.3),
       subLevel=-4.0,
       filterModel="state", filterCutoff=150.0,
       amp=(0.004, 0.2, 1.0, 0.18),
       glideTime=0.04, outputGain=-7.0,
       mods=[("velocity", "amp", 0.25), ("key", "cutoff", 1.0), ("mod wheel", "osc1 dcw", 0.6)])

preset("bass-sub", "warm hollow",
       "warm hollow sub \u00b7 a soft PD square over the sine sub, the ladder rounds it off",
       osc1Wave="square", osc1DcwDepth=0.35, osc1Env=(0.005, 0.5, 1.0, 0.3), osc1Level=-4.0,
       subLevel=-3.0,
       filterCutoff=250.0, filterReso=0.1,
       amp=(0.005, 0.25, 0.95, 0.2),
       mods=[("velocity", "amp", 0.3), ("key", "cutoff", 0.8)])

preset("bass-sub", "glide floor",
       "gliding sub \u00b7 legato notes slide 90 ms along the floor, a sine sub under a round saw",
       osc1DcwDepth=0.2, osc1Env=(0.005, 0.5, 1.0, 0.3), osc1Level=-6.0,
       subLevel=-2.0,
       filterCutoff=400.0,
       amp=(0.006, 0.3, 1.0, 0.15),
       glideTime=0.09, legato=True, phaseMode="first",
       outputGain=-8.0,
       mods=[("velocity", "amp", 0.2), ("key", "cutoff", 0.8)])

preset("bass-sub", "knock root",
       "sub with a knock \u00b7 a fast pitch drop on the attack, then a clean cosine root",
       osc1Wave="halfsine", osc1Level=-2.0, osc1Env=(0.001, 0.045, 0.0, 0.05),
       subLevel=-5.0,
       filterModel="state", filterCutoff=600.0,
       amp=(0.001, 0.5, 0.85, 0.15),
       mods=[("velocity", "amp", 0.3), ("dcw env osc 1", "pitch", 0.25, "exp"), ("key", "cutoff", 0.6)])

preset("bass-sub", "low air",
       "sub with air \u00b7 a breath of pink noise over the sine, mostly after the filter; the wheel brings more",
       osc1Level=-3.0, subLevel=-4.0,
       noiseLevel=-30.0, noiseColour="pink", noiseRouting=0.7,
       filterCutoff=500.0,
       amp=(0.01, 0.3, 0.95, 0.25),
       outputGain=-8.0,
       mods=[("velocity", "amp", 0.3), ("key", "cutoff", 0.8), ("mod wheel", "noise level", 0.3)])

preset("bass-sub", "low grit",
       "gritty sub \u00b7 diode drive on a halfsine and its sub, filtered to the grit's body; velocity digs in",
       osc1Wave="halfsine", osc1DcwDepth=0.3, osc1Env=(0.005, 0.5, 1.0, 0.3), osc1Level=-2.0,
       subLevel=-4.0,
       drive=12.0, driveMode="diode", driveAutoMakeup=True, driveGain=5.5, velToDrive=0.5,
       filterCutoff=700.0, filterReso=0.1,
       amp=(0.004, 0.3, 0.9, 0.2),
       outputGain=-14.0,
       mods=[("velocity", "amp", 0.25), ("key", "cutoff", 0.6)])

preset("bass-sub", "octave shadow",
       "octave-stacked sub \u00b7 sine sub an octave down, a faint sinepulse an octave up as its shadow",
       osc1Wave="halfsine", osc1Level=-6.0,
       osc2Wave="sinepulse", osc2Level=-12.0, osc2Detune=2.0,
       subLevel=-2.0,
       filterModel="state", filterCutoff=800.0,
       amp=(0.005, 0.3, 1.0, 0.2),
       outputGain=-7.5,
       mods=[("velocity", "amp", 0.3), ("key", "cutoff", 0.5)])

# ------------------------------------------------------------------------------------------------
# BASS · MID: the body of the bass, where shape and drive are heard.

preset("bass-mid", "square bite",
       "square bass that bites \u00b7 the DCW envelope snaps the square open on every note",
       osc1Wave="square", osc1DcwDepth=1.0, osc1Env=(0.001, 0.15, 0.35, 0.1),
       subLevel=-10.0,
       filterCutoff=2200.0, filterReso=0.2,
       amp=(0.002, 0.25, 0.85, 0.12),
       outputGain=-8.0,
       mods=[("velocity", "amp", 0.35)])

preset("bass-mid", "wood grain",
       "woody mid bass \u00b7 restriangle resonance knocks and fades, harder notes knock brighter by velocity",
       osc1Wave="restriangle", osc1DcwDepth=0.55, osc1Env=(0.001, 0.22, 0.1, 0.1),
       subLevel=-8.0,
       filterModel="state", filterCutoff=1800.0, filterReso=0.25,
       amp=(0.002, 0.5, 0.55, 0.12),
       outputGain=-7.5,
       mods=[("velocity", "amp", 0.4), ("velocity", "osc1 dcw", 0.2)])

preset("bass-mid", "concrete edge",
       "hard-edged mid bass \u00b7 diode drive into the diode filter, velocity adds the edge",
       flagship=True,
       signature=[("WAVE", "saw"), ("DRIVE", "10 db"), ("FILTER", "diode"), ("CUTOFF", "1.2 khz"),
                  ("RESO", "0.30"), ("MOD", "velocity drive")],
       osc1DcwDepth=0.85, osc1Env=(0.002, 0.4, 0.8, 0.2),
       osc2Wave="pulse", osc2DcwDepth=0.6, osc2Env=(0.002, 0.4, 0.8, 0.2), osc2Level=-4.0, osc2Detune=3.0,
       subLevel=-10.0,
       drive=10.0, driveMode="diode", driveAutoMakeup=True, driveGain=4.0, velToDrive=0.5,
       filterModel="diode", filterCutoff=1200.0, filterReso=0.3, filterEnvAmount=12.0, velToFilterEnv=0.4,
       filterEnv=(0.002, 0.22, 0.3, 0.2),
       amp=(0.002, 0.3, 0.85, 0.15),
       outputGain=-14.5,
       mods=[("velocity", "amp", 0.3), ("velocity", "drive", 0.25)])

preset("bass-mid", "nasal block",
       "nasal mid bass \u00b7 a narrow pulse through the phase filter, a vowel held in its notches",
       osc1Wave="pwm", osc1PulseWidth=0.18, osc1Level=-3.0,
       filterModel="phase", filterCutoff=900.0, filterReso=0.6,
       amp=(0.003, 0.3, 0.9, 0.15),
       outputGain=-4.0,
       mods=[("velocity", "amp", 0.4), ("key", "cutoff", 0.4)])

preset("bass-mid", "folded plank",
       "wooden folded bass \u00b7 a cosine through the wavefolder, plank-short decay, velocity folds harder",
       osc1Wave="halfsine",
       drive=4.0, driveMode="fold", driveAutoMakeup=True, velToDrive=0.6,
       filterCutoff=3000.0, filterReso=0.1,
       amp=(0.001, 0.35, 0.0, 0.12),
       outputGain=-5.0,
       mods=[("velocity", "amp", 0.3)])

preset("bass-mid", "rubber stab",
       "rubbery stab \u00b7 a short resonant ladder envelope that snaps back, velocity stretches it",
       osc1DcwDepth=0.7, osc1Env=(0.001, 0.4, 1.0, 0.1),
       osc2DcwDepth=0.7, osc2Env=(0.001, 0.4, 1.0, 0.1), osc2Level=-3.0, osc2Detune=4.0,
       drive=3.0, driveAutoMakeup=True,
       filterCutoff=400.0, filterReso=0.55, filterEnvAmount=30.0, filterEnv=(0.001, 0.12, 0.05, 0.1),
       amp=(0.001, 0.28, 0.0, 0.1),
       mods=[("velocity", "amp", 0.3), ("velocity", "filter env", 0.2)])

preset("bass-mid", "hollow cut",
       "hollow square cut \u00b7 the filter envelope cuts two squares down to their hollow core",
       osc1Wave="square", osc1DcwDepth=0.9, osc1Env=(0.002, 0.5, 1.0, 0.15),
       osc2Wave="square", osc2DcwDepth=0.5, osc2Env=(0.002, 0.5, 1.0, 0.15), osc2Level=-6.0, osc2Detune=-5.0,
       filterModel="state", filterCutoff=500.0, filterReso=0.4, filterEnvAmount=24.0, velToFilterEnv=0.3,
       filterEnv=(0.002, 0.2, 0.15, 0.15),
       amp=(0.002, 0.3, 0.8, 0.15),
       outputGain=-7.0,
       mods=[("velocity", "amp", 0.35)])

preset("bass-mid", "dry punch",
       "dry punchy mid bass \u00b7 no drive, phases reset on every note, a fast DCW punch on the attack",
       osc1DcwDepth=1.0, osc1Env=(0.001, 0.08, 0.4, 0.08),
       osc2Wave="halfsine", osc2DcwDepth=0.4, osc2Level=-6.0,
       subLevel=-9.0,
       filterCutoff=3500.0,
       amp=(0.001, 0.2, 0.7, 0.08),
       outputGain=-9.5)

# ------------------------------------------------------------------------------------------------
# BASS · MOTION: basses that move by themselves.

preset("bass-motion", "pulse well",
       "moving pulse bass \u00b7 the LFO sweeps both pulse widths, the sub holds the floor, wheel deepens the sweep",
       flagship=True,
       signature=[("WAVE", "pwm"), ("SUB", "-6 db"), ("LFO", "0.6 hz"), ("FILTER", "ladder"),
                  ("CUTOFF", "1.3 khz"), ("MOD", "lfo width")],
       osc1Wave="pwm", osc1Level=-2.0,
       osc2Wave="pwm", osc2PulseWidth=0.35, osc2Level=-6.0, osc2Detune=5.0,
       subLevel=-6.0,
       filterCutoff=1300.0, filterReso=0.2, filterEnvAmount=6.0, filterEnv=(0.004, 0.4, 0.5, 0.2),
       amp=(0.004, 0.3, 0.9, 0.2),
       lfo1Shape="tri", lfo1Rate=0.6, lfo1Depth=0.7,
       outputGain=-10.5,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "osc1 pw", 0.8), ("lfo 1", "osc2 pw", -0.6),
             ("mod wheel", "lfo1 depth", 0.3)])

preset("bass-motion", "vowel bend",
       "talking bass \u00b7 an LFO walks the ressaw's formant through vowels, each note bends up into pitch",
       osc1Wave="ressaw", osc1DcwDepth=0.5, osc1Env=(0.003, 0.5, 1.0, 0.2),
       osc2Env=(0.001, 0.12, 0.0, 0.1),
       subLevel=-9.0,
       filterModel="state", filterCutoff=2500.0, filterReso=0.2,
       amp=(0.003, 0.3, 0.9, 0.2),
       lfo1Rate=1.6, lfo1Depth=1.0,
       outputGain=-8.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "osc1 dcw", 0.3), ("dcw env osc 2", "pitch", -0.03)])

preset("bass-motion", "sweep range",
       "slow sweeping bass \u00b7 a long ladder envelope climbs and falls, the LFO widens its range",
       osc1DcwDepth=0.8, osc1Env=(0.005, 0.5, 1.0, 0.3),
       osc2Wave="square", osc2DcwDepth=0.6, osc2Env=(0.005, 0.5, 1.0, 0.3), osc2Level=-4.0, osc2Detune=6.0,
       filterCutoff=250.0, filterReso=0.45, filterEnvAmount=36.0, filterEnv=(0.6, 1.8, 0.2, 0.5),
       amp=(0.005, 0.3, 0.95, 0.3),
       lfo1Rate=0.25, lfo1Depth=1.0,
       outputGain=-11.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "filter env", 0.2)])

preset("bass-motion", "pressure bloom",
       "bass that blooms under pressure \u00b7 aftertouch opens the ladder and thickens the drive",
       osc1DcwDepth=0.6, osc1Env=(0.01, 0.5, 1.0, 0.3),
       osc2DcwDepth=0.6, osc2Env=(0.01, 0.5, 1.0, 0.3), osc2Level=-2.0, osc2Detune=6.0,
       subMode="pd", subWave="halfsine", subDcwDepth=0.3, subLevel=-8.0,
       drive=3.0, driveAutoMakeup=True,
       filterCutoff=450.0, filterReso=0.3, filterEnvAmount=8.0, filterEnv=(0.15, 0.6, 0.5, 0.3),
       amp=(0.01, 0.3, 0.95, 0.25),
       mods=[("velocity", "amp", 0.3), ("aftertouch", "cutoff", 0.4), ("aftertouch", "drive", 0.3),
             ("key", "cutoff", 0.5)])

preset("bass-motion", "rising growl",
       "growling bass \u00b7 the filter rises slowly while a fast LFO growls through cutoff and fold",
       osc1DcwDepth=0.75, osc1Env=(0.01, 0.5, 1.0, 0.2),
       osc2Wave="pulse", osc2DcwDepth=0.5, osc2Env=(0.01, 0.5, 1.0, 0.2), osc2Level=-4.0, osc2Detune=9.0,
       drive=4.0, driveMode="fold", driveAutoMakeup=True,
       filterCutoff=300.0, filterReso=0.4, filterEnvAmount=30.0, filterEnv=(1.2, 2.0, 0.8, 0.4),
       amp=(0.01, 0.3, 0.95, 0.2),
       lfo1Shape="tri", lfo1Rate=7.0, lfo1Depth=0.6,
       outputGain=-8.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "cutoff", 0.12), ("lfo 1", "drive", 0.15)])

preset("bass-motion", "sweep shove",
       "tempo-locked wobble \u00b7 a square LFO at 1/4 shoves the cutoff between two places",
       osc1DcwDepth=0.85, osc1Env=(0.004, 0.5, 1.0, 0.2),
       osc2DcwDepth=0.85, osc2Env=(0.004, 0.5, 1.0, 0.2), osc2Level=-2.0, osc2Detune=7.0,
       subLevel=-8.0,
       drive=5.0, driveAutoMakeup=True,
       filterCutoff=500.0, filterReso=0.35,
       amp=(0.004, 0.3, 0.95, 0.2),
       lfo1Shape="sqr", lfo1Sync="sync", lfo1Rate=sync("1/4"), lfo1Depth=1.0,
       outputGain=-7.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "cutoff", 0.25)])

preset("bass-motion", "drift engine",
       "unstable machine bass \u00b7 full drift, a sample-and-hold LFO nudging the detune and the cutoff",
       osc1Wave="square", osc1DcwDepth=0.7, osc1Env=(0.005, 0.5, 1.0, 0.2),
       osc2DcwDepth=0.7, osc2Env=(0.005, 0.5, 1.0, 0.2), osc2Level=-2.0, osc2Detune=8.0,
       oscDrift=1.0, phaseMode="free",
       filterCutoff=900.0, filterReso=0.25, filterEnvAmount=8.0, filterEnv=(0.005, 0.4, 0.4, 0.2),
       amp=(0.005, 0.3, 0.9, 0.2),
       lfo1Shape="s&h", lfo1Rate=3.0, lfo1Depth=1.0,
       outputGain=-10.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "osc2 detune", 0.15), ("lfo 1", "cutoff", 0.06)])

# ------------------------------------------------------------------------------------------------
# BASS · RESONANT: high resonance and a filter envelope.

preset("bass-resonant", "acid runner",
       "squelchy acid line \u00b7 ladder near self-oscillation, a snappy envelope, legato slides",
       flagship=True,
       signature=[("WAVE", "saw"), ("FILTER", "ladder"), ("CUTOFF", "280 hz"), ("RESO", "0.82"),
                  ("ENV", "+36 st"), ("GLIDE", "60 ms")],
       osc1DcwDepth=0.9, osc1Env=(0.001, 0.5, 1.0, 0.1),
       drive=6.0, driveAutoMakeup=True,
       filterCutoff=280.0, filterReso=0.82, filterEnvAmount=36.0, velToFilterEnv=0.5,
       filterEnv=(0.001, 0.18, 0.0, 0.1),
       amp=(0.002, 0.3, 0.85, 0.1),
       glideTime=0.06, legato=True,
       outputGain=-10.5,
       mods=[("velocity", "amp", 0.25)])

preset("bass-resonant", "squelch knot",
       "tight squelch \u00b7 diode filter resonance tied in a short knot around a square",
       osc1Wave="square", osc1DcwDepth=0.9, osc1Env=(0.001, 0.5, 1.0, 0.1),
       drive=4.0, driveMode="diode", driveAutoMakeup=True,
       filterModel="diode", filterCutoff=350.0, filterReso=0.78, filterEnvAmount=30.0,
       filterEnv=(0.001, 0.1, 0.1, 0.1),
       amp=(0.001, 0.25, 0.7, 0.1),
       outputGain=-5.0,
       mods=[("velocity", "amp", 0.3), ("velocity", "filter env", 0.15)])

preset("bass-resonant", "ladder throat",
       "throaty resonant bass \u00b7 ladder resonance parked in the vocal range, the wheel moves it",
       osc1DcwDepth=0.7, osc1Env=(0.004, 0.5, 1.0, 0.2),
       osc2DcwDepth=0.7, osc2Env=(0.004, 0.5, 1.0, 0.2), osc2Level=-6.0, osc2Detune=3.0,
       drive=2.0, driveAutoMakeup=True,
       filterCutoff=650.0, filterReso=0.7, filterEnvAmount=12.0, filterEnv=(0.004, 0.5, 0.4, 0.2),
       amp=(0.004, 0.3, 0.9, 0.2),
       outputGain=-10.0,
       mods=[("velocity", "amp", 0.3), ("mod wheel", "cutoff", 0.25), ("key", "cutoff", 0.3)])

preset("bass-resonant", "liquid notch",
       "liquid resonant bass \u00b7 phase filter feedback swept by a fast envelope, wet and round",
       osc1DcwDepth=0.6, osc1Env=(0.003, 0.5, 1.0, 0.2),
       osc2Wave="halfsine", osc2DcwDepth=0.5, osc2Env=(0.003, 0.5, 1.0, 0.2), osc2Level=-4.0, osc2Detune=5.0,
       subLevel=-9.0,
       filterModel="phase", filterCutoff=400.0, filterReso=0.75, filterEnvAmount=30.0,
       filterEnv=(0.001, 0.35, 0.15, 0.2),
       amp=(0.003, 0.3, 0.9, 0.2),
       outputGain=-13.0,
       mods=[("velocity", "amp", 0.3), ("velocity", "filter env", 0.15)])

preset("bass-resonant", "clipped chirp",
       "chirping resonant bass \u00b7 a very short state-filter envelope at full resonance, diode clipped",
       osc1Wave="pulse", osc1DcwDepth=0.7, osc1Env=(0.001, 0.5, 1.0, 0.08),
       drive=8.0, driveMode="diode", driveAutoMakeup=True, driveGain=3.0,
       filterModel="state", filterCutoff=300.0, filterReso=0.95, filterEnvAmount=40.0,
       filterEnv=(0.001, 0.06, 0.0, 0.08),
       amp=(0.001, 0.22, 0.6, 0.08),
       outputGain=-5.0,
       mods=[("velocity", "amp", 0.3)])

# ------------------------------------------------------------------------------------------------
# LEADS

preset("leads", "clean ribbon",
       "clean singing lead \u00b7 detuned PD saws, legato glide, the wheel brings in the LFO vibrato",
       osc1DcwDepth=0.55, osc1Env=(0.01, 0.5, 0.9, 0.3),
       osc2DcwDepth=0.55, osc2Env=(0.01, 0.5, 0.9, 0.3), osc2Level=-2.0, osc2Detune=7.0,
       stereoMode="wide",
       filterCutoff=5000.0, filterReso=0.1,
       amp=(0.01, 0.3, 0.9, 0.3),
       glideTime=0.08, legato=True,
       lfo1Rate=5.5,
       outputGain=-12.5,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "pitch", 0.006), ("mod wheel", "lfo1 depth", 1.0)])

preset("leads", "glass cry",
       "crying glass lead \u00b7 resonant PD triangle, aftertouch adds LFO vibrato and opens the glass",
       flagship=True,
       signature=[("WAVE", "restriangle"), ("DCW", "0.6"), ("DETUNE", "+5\u00a2"), ("GLIDE", "50 ms"),
                  ("LFO", "6 hz"), ("MOD", "touch vibrato")],
       osc1Wave="restriangle", osc1DcwDepth=0.6, osc1Env=(0.08, 0.6, 0.5, 0.35),
       osc2Wave="ressaw", osc2DcwDepth=0.45, osc2Env=(0.08, 0.6, 0.5, 0.35), osc2Level=-5.0, osc2Detune=5.0,
       oscDrift=0.2,
       filterModel="state", filterCutoff=6000.0, filterReso=0.2,
       amp=(0.02, 0.3, 0.9, 0.35),
       glideTime=0.05, legato=True,
       lfo1Rate=6.0,
       outputGain=-7.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "pitch", 0.008), ("aftertouch", "lfo1 depth", 0.8),
             ("aftertouch", "osc1 dcw", 0.3)])

preset("leads", "folded horn",
       "brassy folded lead \u00b7 a slow swell through the wavefolder, velocity adds the blare",
       osc1Wave="halfsine", osc1DcwDepth=0.6, osc1Env=(0.08, 0.4, 0.7, 0.25),
       osc2DcwDepth=0.4, osc2Env=(0.08, 0.4, 0.7, 0.25), osc2Level=-6.0, osc2Detune=6.0,
       drive=5.0, driveMode="fold", driveAutoMakeup=True, velToDrive=0.6,
       filterCutoff=2800.0, filterReso=0.1, filterEnvAmount=12.0, filterEnv=(0.06, 0.5, 0.6, 0.25),
       amp=(0.05, 0.3, 0.9, 0.25),
       outputGain=-7.0,
       mods=[("velocity", "amp", 0.3), ("velocity", "cutoff", 0.1)])

preset("leads", "reed line",
       "reedy lead \u00b7 narrow pulses through the state filter, a light LFO vibrato and breath in the width",
       osc1Wave="pwm", osc1PulseWidth=0.22, osc1Level=-3.0,
       osc2Wave="pwm", osc2PulseWidth=0.3, osc2Level=-9.0, osc2Detune=4.0,
       filterModel="state", filterCutoff=3000.0, filterReso=0.3,
       amp=(0.03, 0.3, 0.9, 0.2),
       glideTime=0.03, legato=True,
       lfo1Rate=5.0, lfo1Depth=0.4,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "pitch", 0.01), ("lfo 1", "osc1 pw", 0.05)])

preset("leads", "sweep flare",
       "flaring lead \u00b7 each note flares open on a long filter envelope, soft drive, the wheel for more",
       osc1DcwDepth=0.9, osc1Env=(0.01, 0.5, 1.0, 0.3),
       osc2Wave="square", osc2DcwDepth=0.7, osc2Env=(0.01, 0.5, 1.0, 0.3), osc2Level=-3.0, osc2Detune=9.0,
       stereoMode="wide",
       drive=5.0, driveAutoMakeup=True,
       filterCutoff=700.0, filterReso=0.35, filterEnvAmount=34.0, filterEnv=(0.25, 1.2, 0.35, 0.4),
       amp=(0.01, 0.3, 0.9, 0.3),
       outputGain=-5.0,
       mods=[("velocity", "amp", 0.3), ("mod wheel", "filter env", 0.3)])

preset("leads", "resonant scream",
       "screaming lead \u00b7 diode drive into a hot ladder resonance, aftertouch pushes the scream",
       osc1DcwDepth=1.0, osc1Env=(0.005, 0.5, 1.0, 0.25),
       osc2Wave="pulse", osc2DcwDepth=0.7, osc2Env=(0.005, 0.5, 1.0, 0.25), osc2Level=-4.0, osc2Detune=4.0,
       drive=10.0, driveMode="diode", driveAutoMakeup=True, driveGain=4.0,
       filterCutoff=1800.0, filterReso=0.88, filterEnvAmount=12.0, filterEnv=(0.005, 0.4, 0.6, 0.25),
       amp=(0.005, 0.3, 0.9, 0.25),
       glideTime=0.04, legato=True,
       outputGain=-17.5,
       mods=[("velocity", "amp", 0.3), ("aftertouch", "cutoff", 0.25), ("aftertouch", "resonance", 0.1)])

preset("leads", "thin whistle",
       "thin whistling lead \u00b7 an octave-up sinepulse with a breath of noise, LFO vibrato",
       osc1Wave="sinepulse", osc1DcwDepth=0.1, osc1Env=(0.04, 0.5, 1.0, 0.25),
       noiseLevel=-28.0, noiseRouting=0.5,
       filterModel="state", filterCutoff=6000.0,
       amp=(0.04, 0.2, 0.9, 0.25),
       glideTime=0.03, legato=True,
       lfo1Rate=5.8, lfo1Depth=0.6,
       outputGain=-5.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "pitch", 0.008)])

# ------------------------------------------------------------------------------------------------
# PLUCKS: struck, then decaying to silence. Bells and tines reset their phases only from silence
# ("first"), so a note struck into a ringing tail does not click.

preset("plucks", "glass tine",
       "glassy tine \u00b7 restriangle resonance struck and ringing out, brighter with velocity",
       phaseMode="first",
       osc1Wave="restriangle", osc1DcwDepth=0.7, osc1Env=(0.001, 0.35, 0.05, 0.3),
       osc2Wave="sinepulse", osc2Level=-14.0, osc2Detune=3.0,
       filterModel="state", filterCutoff=9000.0,
       amp=(0.001, 1.1, 0.0, 0.4),
       outputGain=-8.5,
       mods=[("velocity", "amp", 0.4), ("velocity", "osc1 dcw", 0.2)])

preset("plucks", "wood key",
       "wooden key pluck \u00b7 a restrapezoid knock with a quick decay, soft state filter",
       osc1Wave="restrapezoid", osc1DcwDepth=0.35, osc1Env=(0.001, 0.12, 0.0, 0.1),
       osc2Wave="halfsine", osc2Level=-8.0,
       filterModel="state", filterCutoff=2500.0, filterReso=0.2, filterEnvAmount=12.0,
       filterEnv=(0.001, 0.15, 0.0, 0.15),
       amp=(0.001, 0.45, 0.0, 0.15),
       outputGain=-7.0,
       mods=[("velocity", "amp", 0.4), ("velocity", "cutoff", 0.1)])

preset("plucks", "clipped clav",
       "clipped clav pluck \u00b7 narrow pulses, diode clip, a snapping envelope filter",
       osc1Wave="pwm", osc1PulseWidth=0.15, osc1Level=-2.0,
       osc2Wave="pwm", osc2PulseWidth=0.8, osc2Level=-8.0, osc2Detune=2.0,
       drive=8.0, driveMode="diode", driveAutoMakeup=True, driveGain=3.0,
       filterCutoff=1400.0, filterReso=0.4, filterEnvAmount=28.0, filterEnv=(0.001, 0.1, 0.15, 0.08),
       amp=(0.001, 0.5, 0.0, 0.08),
       outputGain=-12.0,
       mods=[("velocity", "amp", 0.4), ("velocity", "filter env", 0.15)])

preset("plucks", "hollow bell",
       "hollow ring-mod bell \u00b7 two PD tones a semitone apart multiplied, a long ringing decay",
       phaseMode="first",
       mode="ring",
       osc1Wave="halfsine", osc1DcwDepth=0.3, osc1Env=(0.001, 0.8, 0.2, 1.0),
       osc2DcwDepth=0.35, osc2Env=(0.001, 0.8, 0.2, 1.0), osc2Level=0.0, osc2Detune=100.0,
       filterModel="state", filterCutoff=7000.0,
       amp=(0.001, 2.2, 0.0, 1.0),
       outputGain=-4.0,
       mods=[("velocity", "amp", 0.4), ("velocity", "osc2 dcw", 0.2)])

preset("plucks", "soft mallet",
       "soft mallet \u00b7 a short DCW blip for the strike, then a warm cosine decay",
       osc1DcwDepth=0.5, osc1Env=(0.001, 0.03, 0.0, 0.05),
       osc2Wave="sinepulse", osc2Level=-16.0,
       filterModel="state", filterCutoff=4000.0,
       amp=(0.001, 0.8, 0.0, 0.3),
       outputGain=-5.0,
       mods=[("velocity", "amp", 0.5), ("velocity", "osc1 dcw", 0.3)])

# ------------------------------------------------------------------------------------------------
# TEXTURES: noise and slow modulation; phases run on across overlapping notes.

preset("textures", "tide bed",
       "slow tidal pad \u00b7 wide detuned saws and pink noise, an LFO ebbs the filter like a tide",
       flagship=True,
       signature=[("DETUNE", "+12\u00a2"), ("CUTOFF", "900 hz"), ("FILTER", "ladder"), ("LFO", "0.08 hz"),
                  ("NOISE", "-22 db"), ("MOD", "lfo top")],
       osc1DcwDepth=0.6, osc1Env=(1.2, 2.0, 0.5, 1.5),
       osc2DcwDepth=0.6, osc2Env=(1.2, 2.0, 0.5, 1.5), osc2Level=-1.0, osc2Detune=12.0,
       stereoMode="wide", oscDrift=0.4, phaseMode="free",
       noiseLevel=-22.0, noiseColour="pink", noiseRouting=0.2,
       filterCutoff=900.0, filterReso=0.3, filterEnvAmount=12.0, filterEnv=(1.5, 3.0, 0.4, 2.0),
       amp=(1.4, 1.5, 0.85, 2.5),
       lfo1Rate=0.08, lfo1Depth=1.0,
       outputGain=-12.0,
       mods=[("velocity", "amp", 0.2), ("lfo 1", "cutoff", 0.2)])

preset("textures", "pink vorrel",
       "swirling pink-noise texture \u00b7 resonant phase filter whirled by a slow LFO, a ghost of tone beneath",
       phaseMode="first",
       osc1Wave="sinepulse", osc1DcwDepth=0.3, osc1Level=-18.0,
       noiseLevel=-6.0, noiseColour="pink",
       filterModel="phase", filterCutoff=1200.0, filterReso=0.85,
       amp=(0.8, 1.0, 0.9, 1.8),
       lfo1Shape="tri", lfo1Rate=0.18, lfo1Depth=1.0,
       outputGain=0.0,
       mods=[("velocity", "amp", 0.2), ("lfo 1", "cutoff", 0.3), ("aftertouch", "resonance", 0.1)])

preset("textures", "pressure dust",
       "dusty grain bed \u00b7 filtered noise scattered by a sample-and-hold LFO, aftertouch raises the dust",
       phaseMode="first",
       osc1Wave="restrapezoid", osc1DcwDepth=0.4, osc1Level=-20.0,
       noiseLevel=-4.0,
       filterModel="state", filterCutoff=2500.0, filterReso=0.6,
       amp=(0.4, 1.0, 0.9, 1.2),
       lfo1Shape="s&h", lfo1Rate=9.0, lfo1Depth=1.0,
       outputGain=2.0,
       mods=[("velocity", "amp", 0.2), ("lfo 1", "cutoff", 0.35), ("aftertouch", "noise level", 0.2),
             ("aftertouch", "lfo1 rate", 0.3)])

preset("textures", "frozen wire",
       "icy metallic drone \u00b7 a synced resonant pair over a frost of noise, slow drift, a glacial LFO on the Hz detune",
       phaseMode="first",
       osc1Wave="restrapezoid", osc1DcwDepth=0.7, osc1Env=(0.9, 1.0, 1.0, 2.0),
       osc2Wave="restriangle", osc2DcwDepth=0.6, osc2Env=(0.9, 1.0, 1.0, 2.0), osc2Level=-4.0,
       detuneMode="hz", osc2DetuneHz=7.0, syncOsc2=True,
       stereoMode="wide", oscDrift=0.5,
       noiseLevel=-32.0, noiseRouting=0.4,
       filterModel="state", filterCutoff=8000.0, filterReso=0.25,
       amp=(0.9, 1.0, 0.9, 2.0),
       lfo1Rate=0.05, lfo1Depth=1.0,
       outputGain=-9.0,
       mods=[("velocity", "amp", 0.2), ("lfo 1", "osc2 detune hz", 0.3)])

preset("textures", "distant choir",
       "distant vocal pad \u00b7 halfsine voices through a resonant state filter, slow swell, LFO vibrato; the wheel brings it closer",
       phaseMode="first",
       osc1Wave="halfsine", osc1DcwDepth=0.5, osc1Env=(0.6, 1.0, 0.6, 2.0),
       osc2Wave="sinepulse", osc2DcwDepth=0.3, osc2Env=(0.6, 1.0, 0.6, 2.0), osc2Level=-6.0, osc2Detune=8.0,
       stereoMode="wide", oscDrift=0.3,
       noiseLevel=-30.0, noiseColour="pink", noiseRouting=0.3,
       filterModel="state", filterCutoff=1100.0, filterReso=0.55,
       amp=(1.0, 1.0, 0.9, 2.0),
       lfo1Rate=4.5, lfo1Depth=0.25,
       outputGain=-5.0,
       mods=[("velocity", "amp", 0.2), ("lfo 1", "pitch", 0.006), ("mod wheel", "cutoff", 0.2)])

# ------------------------------------------------------------------------------------------------
# PERCUSSION: short, with pitch or filter envelopes.

preset("percussion", "root kick",
       "kick drum \u00b7 a cosine thrown down two octaves by a fast pitch envelope, soft-clipped",
       osc1Wave="halfsine",
       osc2Env=(0.001, 0.06, 0.0, 0.05),
       drive=6.0, driveAutoMakeup=True,
       filterCutoff=5000.0,
       amp=(0.001, 0.38, 0.0, 0.05),
       outputGain=-4.0,
       mods=[("velocity", "amp", 0.5), ("dcw env osc 2", "pitch", 0.5, "exp")])

preset("percussion", "noise body",
       "snare-like hit \u00b7 a white noise burst over a short dropping body, the state filter shapes the crack",
       osc1Wave="halfsine", osc1Level=-6.0, osc1Env=(0.001, 0.05, 0.0, 0.05),
       noiseLevel=-4.0, noiseRouting=0.3,
       filterModel="state", filterCutoff=3500.0, filterReso=0.3, filterEnvAmount=12.0,
       filterEnv=(0.001, 0.08, 0.0, 0.05),
       amp=(0.001, 0.22, 0.0, 0.05),
       outputGain=-1.0,
       mods=[("velocity", "amp", 0.5), ("dcw env osc 1", "pitch", 0.15, "exp")])

preset("percussion", "metal tick",
       "metallic tick \u00b7 ring-modulated resonant waves, a filter flick, a few tens of milliseconds long",
       mode="ring",
       osc1Wave="ressaw", osc1DcwDepth=0.8, osc1Env=(0.001, 0.03, 0.3, 0.03),
       osc2Wave="restrapezoid", osc2DcwDepth=0.6, osc2Env=(0.001, 0.03, 0.3, 0.03), osc2Level=0.0,
       osc2Detune=63.0,
       filterModel="state", filterCutoff=4000.0, filterReso=0.3, filterEnvAmount=30.0,
       filterEnv=(0.001, 0.05, 0.0, 0.03),
       amp=(0.001, 0.07, 0.0, 0.03),
       octave="+1", outputGain=-5.5,
       mods=[("velocity", "amp", 0.5)])

# ------------------------------------------------------------------------------------------------
# FX

preset("fx", "lift shaft",
       "riser \u00b7 a slow envelope lifts the pitch two octaves while noise climbs through the filter",
       phaseMode="first",
       osc1DcwDepth=0.6, osc1Env=(0.3, 1.0, 1.0, 1.0),
       osc2DcwDepth=0.6, osc2Env=(3.0, 1.0, 1.0, 1.0), osc2Level=-3.0, osc2Detune=15.0,
       stereoMode="wide",
       noiseLevel=-14.0,
       filterCutoff=300.0, filterReso=0.45,
       amp=(0.3, 1.0, 1.0, 1.0),
       outputGain=-13.0,
       mods=[("velocity", "amp", 0.2), ("dcw env osc 2", "pitch", 0.5), ("dcw env osc 2", "cutoff", 0.5),
             ("key", "cutoff", 1.0)])

preset("fx", "drop stone",
       "falling stone \u00b7 the pitch plunges three octaves as the square and the filter darken, a thud at the bottom",
       osc1Wave="square", osc1DcwDepth=0.7, osc1Env=(0.001, 1.2, 0.0, 0.3),
       osc2Wave="square", osc2DcwDepth=0.5, osc2Level=-6.0, osc2Detune=-8.0,
       subLevel=-6.0,
       drive=6.0, driveAutoMakeup=True,
       filterCutoff=600.0, filterEnvAmount=24.0, filterEnv=(0.001, 1.2, 0.0, 0.3),
       amp=(0.001, 1.5, 0.0, 0.3),
       mods=[("velocity", "amp", 0.3), ("dcw env osc 1", "pitch", 0.75, "exp"), ("key", "cutoff", 0.8)])

preset("fx", "sonar ping",
       "sonar ping \u00b7 a pure sine blip with a long ringing tail, an LFO sweeps the phase filter's notches",
       phaseMode="first",
       osc1Wave="halfsine", osc1Env=(0.001, 0.02, 0.0, 0.02),
       filterModel="phase", filterCutoff=2000.0, filterReso=0.7,
       amp=(0.001, 2.8, 0.0, 1.5),
       lfo1Rate=0.4, lfo1Depth=1.0,
       octave="+1", outputGain=-5.0,
       mods=[("velocity", "amp", 0.3), ("lfo 1", "cutoff", 0.15), ("dcw env osc 1", "pitch", 0.05)])

"""The instrument's parameter set as the preset table sees it: ids in order of creation, kinds, ranges
and defaults. It mirrors src/core/Parameters.cpp; the preset tests load every generated file into the
real processor, so a difference between the two shows up there."""

WAVES = ["saw", "square", "pulse", "sinepulse", "halfsine", "ressaw", "restriangle", "restrapezoid", "pwm"]
MOD_SOURCES = ["off", "velocity", "key", "mod wheel", "aftertouch", "lfo 1", "dcw env osc 1", "dcw env osc 2"]
MOD_DESTINATIONS = ["off", "cutoff", "drive", "amp", "osc1 dcw", "osc2 dcw", "sub level", "pitch",
                    "osc1 level", "osc2 level", "osc2 detune", "osc2 detune hz", "osc2 phase", "sub dcw",
                    "resonance", "filter env", "drift", "lfo1 rate", "lfo1 depth", "output", "noise level",
                    "osc1 pw", "osc2 pw"]
CURVES = ["lin", "exp"]

# The ten tempo-sync divisions; in sync mode the LFO rate's normalised position picks one of them.
SYNC_DIVISIONS = ["1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16", "1/24", "1/32"]


def _float(pid, low, high, default, log=False):
    return {"id": pid, "kind": "float", "min": low, "max": high, "default": default, "log": log}


def _choice(pid, items, default):
    return {"id": pid, "kind": "choice", "items": items, "default": default}


def _bool(pid, default):
    return {"id": pid, "kind": "bool", "default": default}


def _envelope(prefix, attack, decay, sustain, release):
    return [_float(prefix + "Attack", 0.001, 4.0, attack, log=True),
            _float(prefix + "Decay", 0.001, 4.0, decay, log=True),
            _float(prefix + "Sustain", 0.0, 1.0, sustain),
            _float(prefix + "Release", 0.001, 4.0, release, log=True)]


PARAMETERS = (
    [_choice("osc1Wave", WAVES, 0),
     _float("osc1DcwDepth", 0.0, 1.0, 0.0)]
    + _envelope("osc1Dcw", 0.005, 0.5, 0.8, 0.3)
    + [_float("osc1Level", -60.0, 6.0, 0.0),
       _float("osc1PulseWidth", 0.05, 0.95, 0.5),
       _bool("syncOsc1", False),
       _choice("osc2Wave", WAVES, 0),
       _float("osc2DcwDepth", 0.0, 1.0, 0.0)]
    + _envelope("osc2Dcw", 0.005, 0.5, 0.8, 0.3)
    + [_float("osc2Level", -60.0, 6.0, -60.0),
       _float("osc2Detune", -100.0, 100.0, 0.0),
       _float("osc2DetuneHz", -20.0, 20.0, 0.0),
       _choice("detuneMode", ["cents", "hz"], 0),
       _float("osc2PhaseOffset", -180.0, 180.0, 0.0),
       _float("osc2PulseWidth", 0.05, 0.95, 0.5),
       _bool("syncOsc2", False),
       _float("oscDrift", 0.0, 1.0, 0.0),
       _choice("subMode", ["sine", "pd"], 0),
       _choice("subWave", WAVES, 0),
       _float("subDcwDepth", 0.0, 1.0, 0.0),
       _float("subLevel", -120.0, 0.0, -90.0),
       _choice("subRouting", ["pre drive", "post filter"], 0),
       _float("noiseLevel", -90.0, 0.0, -90.0),
       _choice("noiseColour", ["white", "pink", "brown"], 0),
       _float("noiseRouting", 0.0, 1.0, 0.0),
       _choice("mode", ["mix", "ring"], 0),
       _bool("driveEnabled", True),
       _float("drive", 0.0, 24.0, 0.0),
       _float("velToDrive", 0.0, 1.0, 0.0),
       _float("driveGain", -12.0, 24.0, 0.0),
       _bool("driveAutoMakeup", False),
       _choice("driveMode", ["soft", "diode", "fold"], 0),
       _choice("drivePosition", ["pre filter", "post filter"], 0),
       _bool("filterEnabled", True),
       _float("filterCutoff", 20.0, 20000.0, 20000.0, log=True),
       _float("filterReso", 0.0, 1.0, 0.0),
       _float("filterEnvAmount", -48.0, 48.0, 0.0),
       _float("velToFilterEnv", 0.0, 1.0, 0.0),
       _choice("filterModel", ["ladder", "diode", "state", "phase"], 0)]
    + _envelope("filter", 0.005, 0.5, 0.6, 0.3)
    + _envelope("amp", 0.005, 0.1, 1.0, 0.2)
    + [_float("glideTime", 0.0, 2.0, 0.0, log=True),
       _bool("legato", False),
       _choice("phaseMode", ["free", "first", "per"], 2),
       _choice("stereoMode", ["wide", "mono"], 1),
       _choice("octave", ["-2", "-1", "0", "+1", "+2"], 2),
       _float("outputGain", -60.0, 6.0, -6.0),
       _float("lfo1Rate", 0.05, 20.0, 1.0, log=True),
       _float("lfo1Depth", 0.0, 1.0, 0.0),
       _choice("lfo1Shape", ["sine", "tri", "sqr", "s&h"], 0),
       _choice("lfo1Sync", ["free", "sync"], 0),
       _float("lfoSyncBpm", 40.0, 240.0, 120.0),
       _float("lfo1Phase", -180.0, 180.0, 0.0),
       _choice("lfo1Retrig", ["free", "retrig"], 0)]
    + [p for n in range(1, 5) for p in (
        _choice("mod%dSource" % n, MOD_SOURCES, 1 if n == 1 else 0),
        _choice("mod%dDest" % n, MOD_DESTINATIONS, 3 if n == 1 else 0),
        _float("mod%dAmount" % n, -1.0, 1.0, 0.5 if n == 1 else 0.0),
        _choice("matrix%dCurve" % n, CURVES, 0))]
)

# Factory files leave these six alone: loading a preset keeps whatever the user set.
UNSTORED = {"subRouting", "driveEnabled", "drivePosition", "filterEnabled", "lfoSyncBpm", "lfo1Retrig"}

BY_ID = {p["id"]: p for p in PARAMETERS}

assert len(PARAMETERS) == 82 and len(BY_ID) == 82

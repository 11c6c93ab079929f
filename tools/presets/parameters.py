"""The instrument's parameters as the preset table sees them: ids in order of creation, kinds, ranges and
defaults, read from parameters.json. That file is written by the layout itself (the VorrelsParameterExport
tool), and a test holds the committed file equal to the layout, so the names checked here are the real ones."""

import json
import os

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "parameters.json"), encoding="utf-8") as _file:
    PARAMETERS = json.load(_file)["parameters"]

BY_ID = {p["id"]: p for p in PARAMETERS}

# The ten tempo-sync divisions; in sync mode the LFO rate's normalised position picks one of them.
SYNC_DIVISIONS = ["1/1", "1/2", "1/3", "1/4", "1/6", "1/8", "1/12", "1/16", "1/24", "1/32"]

# Factory files leave these six alone: loading a preset keeps whatever the user set.
UNSTORED = {"subRouting", "driveEnabled", "drivePosition", "filterEnabled", "lfoSyncBpm", "lfo1Retrig"}

_unknown = sorted(UNSTORED - set(BY_ID))
if _unknown:
    raise ValueError("parameters.py: no parameter %s in parameters.json" % ", ".join("'%s'" % i for i in _unknown))

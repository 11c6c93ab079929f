#pragma once

namespace vorrels
{
/**
    The drive stage's "auto makeup": the gain that brings a full-scale sine, shaped by one drive
    mode's curve at one drive, back to the RMS it had before the stage. Worked out from the very
    curve the saturator runs, so every mode keeps a full-scale note near its level over the whole
    drive range, however hard (soft), little (diode) or oddly (fold) that curve compresses.

    mode is the item index of "driveMode" (any other value gives 1); driveDb is held to 0..24.
    The tables are built on the first call: make that call before the audio thread runs (the voice
    does in its constructor). Afterwards any thread may call it; it neither allocates nor locks.
*/
float autoMakeupGain (int mode, float driveDb) noexcept;
} // namespace vorrels

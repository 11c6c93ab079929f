#pragma once

#include <array>

namespace vorrels::ui::widgets::lfoParameters
{
// The LFO's parameters, which its card and its preview both look up by name (each hands them to the
// layout check through its parameterIds).
enum BoundId { lfo1RateId, lfo1DepthId, lfo1ShapeId, lfo1SyncId, lfoSyncBpmId, numBoundIds };
inline constexpr std::array<const char*, numBoundIds> boundIds { "lfo1Rate", "lfo1Depth", "lfo1Shape", "lfo1Sync",
                                                                 "lfoSyncBpm" };
} // namespace vorrels::ui::widgets::lfoParameters

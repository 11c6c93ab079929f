#pragma once

#include <array>

namespace vorrels::ui
{
/** The editor's four display scales, smallest first; the settings panel's scale button i stands for step i. */
inline constexpr std::array<float, 4> displayScaleSteps { 0.75f, 1.0f, 1.25f, 1.5f };
} // namespace vorrels::ui

#pragma once

// The interface's single source of look: palette, typefaces and font roles, shared painters.
#include "ui/theme/Fonts.h"
#include "ui/theme/Painters.h"
#include "ui/theme/Palette.h"

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorrels::ui::theme
{
// The interface's colours (AARRGGBB). Widgets take their colours from here, never from literals.
inline const juce::Colour background { 0xff090a0b };      // editor and whole pages
inline const juce::Colour well { 0xff070809 };            // inset displays
inline const juce::Colour surface { 0xff111519 };         // cards, panels, row fills
inline const juce::Colour raised { 0xff1a2025 };          // chips, buttons, knobs, inline editors
inline const juce::Colour border { 0xff4d5a63 };          // 1-pixel outlines, knob track, grid lines
inline const juce::Colour textDisabled { 0xff5e6870 };
inline const juce::Colour textMuted { 0xff97a4ad };       // secondary text, axis labels
inline const juce::Colour text { 0xffc5cdd3 };            // titles, captions, labels
inline const juce::Colour textBright { 0xfff2f4e8 };      // values, hovered or switched-on text
inline const juce::Colour accent { 0xffc8f500 };          // value arcs, switched-on states, curves
inline const juce::Colour accentSoft { 0xffedff77 };
inline const juce::Colour accentDeep { 0xff203000 };      // top strip of switched-on chips, selections
inline const juce::Colour accentTint { 0x1fc7f500 };      // wash of switched-on chips
inline const juce::Colour focus { 0xffd7ff37 };           // keyboard-focus outlines
inline const juce::Colour modulation { 0xff55b9ff };
inline const juce::Colour hot { 0xffff3c77 };             // pressed knob arc, live badge
inline const juce::Colour driveAccent { 0xffff7a1a };
inline const juce::Colour hoverOverlay { 0x12ffffff };
inline const juce::Colour pressedOverlay { 0x3d000000 };
inline const juce::Colour disabledOverlay { 0x66000000 };

/** Colour of a modulation source id ("lfo1", "dcw1Env", ...); exact match, anything else gives accent. */
juce::Colour sourceColour (const juce::String& sourceId);
} // namespace vorrels::ui::theme

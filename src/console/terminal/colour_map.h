#pragma once

#include <cstdint>

namespace verbina {

// How a PC colour pair shows on a terminal.
struct TerminalStyle {
  int fg = -1;  // curses colour number; -1 on a terminal without colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

// What the terminal can show, chosen once at start.
enum class ColourMode {
  None,        // no colour (or NO_COLOR): bold and reverse stand in
  Ansi8,       // the eight ANSI colours; bright foregrounds in bold
  Ansi16,      // the sixteen ANSI colours, in whatever shades the terminal's palette gives them
  Palette256,  // the 256-colour palette: the nearest entry to each PC colour's real value
  Direct,      // direct colour: each PC colour's real value, colour number 0xRRGGBB
};

// From the terminal description's colour count and the NO_COLOR variable (nullptr when unset).
ColourMode ChooseColourMode(int terminfoColours, const char* noColor);

// The real value of PC colour 0-15, as 0xRRGGBB (brown is #AA5500, light grey #AAAAAA).
std::uint32_t PcColourValue(int pcColour);

// The ANSI colour of PC colour 0-15: 0-7 for the dark ones, 8-15 for their bright versions.
int PcToAnsi(int pcColour);

// The entry of the xterm 256-colour palette (the 6x6x6 cube and the grey ramp, 16-255) nearest
// to PC colour 0-15's real value.
int PcTo256(int pcColour);

// The style of PC foreground pcFg (0-15, 16-31 blinking) on PC background pcBg (0-15; 8-15 show
// as the colour 8 less). Without colour, bright foregrounds are bold and light backgrounds
// reverse the cell.
TerminalStyle MapPcColours(int pcFg, int pcBg, ColourMode mode);

}  // namespace verbina

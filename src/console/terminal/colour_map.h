#pragma once

namespace verbina {

// How a PC colour pair shows on a terminal.
struct TerminalStyle {
  int fg = -1;  // curses (ANSI) colour number; -1 on a terminal without colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

// The ANSI colour of PC colour 0-15: 0-7 for the dark ones, 8-15 for their bright versions.
int PcToAnsi(int pcColour);

// The style of PC foreground pcFg (0-15, 16-31 blinking) on PC background pcBg (0-15; 8-15 show
// as the colour 8 less) for a terminal with terminalColours colours (0: no colour). Bright
// foregrounds use ANSI 8-15 on terminals with 16 colours or more, else the base colour in bold.
// Without colour, bright foregrounds are bold and light backgrounds reverse the cell.
TerminalStyle MapPcColours(int pcFg, int pcBg, int terminalColours);

}  // namespace verbina

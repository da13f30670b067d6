#pragma once

namespace verbina {

// The sixteen PC colours, as SetColours takes them (foreground, background). A background of 8
// to 15 shows as the colour 8 less.
enum PcColour : int {
  Black,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGrey,
  DarkGrey,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};

// Added to a foreground colour, it blinks: Blink + Yellow is 30.
constexpr int Blink = 16;

}  // namespace verbina

#include "console/terminal/colour_map.h"

namespace verbina {

namespace {

constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Green, cyan, brown and light grey backgrounds: the ones that read as light.
bool LightBackground(int pcBg) { return (pcBg & 2) != 0; }

}  // namespace

int PcToAnsi(int pcColour) {
  pcColour &= 15;
  return AnsiOfPc[pcColour & 7] + (pcColour & 8);
}

TerminalStyle MapPcColours(int pcFg, int pcBg, int terminalColours) {
  TerminalStyle style;
  style.blink = (pcFg & 16) != 0;
  const int fg = pcFg & 15;
  const int bg = pcBg & 7;
  const bool bright = fg >= 8;
  if (terminalColours < 8) {
    style.bold = bright;
    style.reverse = LightBackground(bg);
    return style;
  }
  if (bright && terminalColours >= 16) {
    style.fg = PcToAnsi(fg);
  } else {
    style.fg = PcToAnsi(fg & 7);
    style.bold = bright;
  }
  style.bg = PcToAnsi(bg);
  return style;
}

}  // namespace verbina

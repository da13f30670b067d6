/*
 * Translates PC colour pairs into terminal styles. The colour mode is chosen first from the
 * terminal's abilities, and MapPcColours then splits blink and brightness from the colour numbers
 * and converts these by table, by nearest palette entry or by real value.
 */
#include "console/terminal/colour_map.h"

#include <array>

namespace verbina {

namespace {

// PC numbers hold blue in bit 0 and red in bit 2, ANSI numbers the reverse, so 1 and 4 swap, as do
// 3 and 6.
constexpr int AnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<std::uint32_t, 16> PcValues = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// Green, cyan, brown and light grey backgrounds: the ones that read as light.
bool LightBackground(int pcBg) { return (pcBg & 2) != 0; }

constexpr int CubeLevels[6] = {0, 95, 135, 175, 215, 255};

// Needs an index of 16 or more. Entries 232-255 are greys from 8 to 238; below them, index - 16 is
// 36 * red + 6 * green + blue, each a level number 0-5.
std::uint32_t PaletteValue(int index) {
  if (index >= 232) {
    const std::uint32_t grey = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return grey << 16 | grey << 8 | grey;
  }
  const int cube = index - 16;
  return static_cast<std::uint32_t>(CubeLevels[cube / 36]) << 16 |
         static_cast<std::uint32_t>(CubeLevels[cube / 6 % 6]) << 8 |
         static_cast<std::uint32_t>(CubeLevels[cube % 6]);
}

long Distance(std::uint32_t a, std::uint32_t b) {
  long total = 0;
  for (int shift : {16, 8, 0}) {
    // The channels become signed before subtracting, as an unsigned difference would wrap.
    const long d = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
    total += d * d;
  }
  return total;
}

}  // namespace

ColourMode ChooseColourMode(int terminfoColours, const char* noColor) {
  // An empty NO_COLOR counts as unset.
  if (noColor != nullptr && noColor[0] != '\0') return ColourMode::None;
  if (terminfoColours >= 0x1000000) return ColourMode::Direct;
  if (terminfoColours >= 256) return ColourMode::Palette256;
  if (terminfoColours >= 16) return ColourMode::Ansi16;
  if (terminfoColours >= 8) return ColourMode::Ansi8;
  return ColourMode::None;
}

std::uint32_t PcColourValue(int pcColour) { return PcValues[static_cast<std::size_t>(pcColour & 15)]; }

int PcToAnsi(int pcColour) {
  // Bit 3, the brightness, passes through unchanged: 12 becomes 1 + 8 = 9.
  pcColour &= 15;
  return AnsiOfPc[pcColour & 7] + (pcColour & 8);
}

// Brown, 0xAA5500, is nearest to levels 175, 95, 0, which is entry 16 + 3 * 36 + 1 * 6 = 130. On a
// tie the lower index stays.
int PcTo256(int pcColour) {
  const std::uint32_t value = PcColourValue(pcColour);
  int best = 16;
  for (int index = 16; index < 256; ++index)
    if (Distance(PaletteValue(index), value) < Distance(PaletteValue(best), value)) best = index;
  return best;
}

TerminalStyle MapPcColours(int pcFg, int pcBg, ColourMode mode) {
  TerminalStyle style;
  // Foreground 30 is 16 + 14: blinking yellow, which Ansi8 shows as colour 3 in bold.
  style.blink = (pcFg & 16) != 0;
  const int fg = pcFg & 15;
  const int bg = pcBg & 7;
  const bool bright = fg >= 8;
  switch (mode) {
    case ColourMode::None:
      style.bold = bright;
      style.reverse = LightBackground(bg);
      break;
    case ColourMode::Ansi8:
      style.fg = PcToAnsi(fg & 7);
      style.bold = bright;
      style.bg = PcToAnsi(bg);
      break;
    case ColourMode::Ansi16:
      style.fg = PcToAnsi(fg);
      style.bg = PcToAnsi(bg);
      break;
    case ColourMode::Palette256:
      style.fg = PcTo256(fg);
      style.bg = PcTo256(bg);
      break;
    case ColourMode::Direct:
      style.fg = static_cast<int>(PcColourValue(fg));
      style.bg = static_cast<int>(PcColourValue(bg));
      break;
  }
  return style;
}

}  // namespace verbina

#pragma once

#include <string>
#include <vector>

namespace verbina {

// The notice shown while the terminal is smaller than 80x25, wrapped at word boundaries to a
// window of cols x rows. When the full text does not fit, a shorter one is used; no word is cut.
// Empty when not even the shortest text fits.
std::vector<std::string> SmallTerminalNotice(int cols, int rows);

}  // namespace verbina

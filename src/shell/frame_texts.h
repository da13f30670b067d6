#pragma once

#include <string>

#include "cp437/cp437_text.h"

namespace verbina {

// The frame of the result table on the main screen (rows 8 to 14).
inline const std::string TableTop =
    Cp437Text("╔════Holandsky══════╤══════Nemecky══════╤═════Slovensky═════╤═════Anglicky════╗");
inline const std::string TableRow =
    Cp437Text("║                   │                   │                   │                 ║");
inline const std::string TableBottom =
    Cp437Text("╚═══════════════════╧═══════════════════╧═══════════════════╧═════════════════╝");

}  // namespace verbina

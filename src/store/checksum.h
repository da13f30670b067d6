#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verbina {

// CRC-32 as zlib and PNG compute it: the reflected polynomial 0xEDB88320, started at and finished
// with all bits set ("123456789" gives cbf43926). It finds every change of one byte.
std::uint32_t Crc32(std::string_view bytes);

// The CRC-32 of the bytes as 8 lower-case hex digits.
std::string Crc32Hex(std::string_view bytes);

}  // namespace verbina

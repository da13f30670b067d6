/*
 * Computes the checksum one byte at a time with a table of 256 remainders built at compile time,
 * and writes it as hex text.
 */
#include "store/checksum.h"

#include <array>

namespace verbina {

namespace {

constexpr std::array<std::uint32_t, 256> CrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t crc = n;
    // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    table[n] = crc;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> Table = CrcTable();

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) crc = (crc >> 8) ^ Table[(crc ^ static_cast<unsigned char>(c)) & 255u];
  return ~crc;
}

std::string Crc32Hex(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  const std::uint32_t crc = Crc32(bytes);
  std::string text(8, '0');
  // The highest four bits come first: cbf43926 shifted by 28 gives 12, the digit "c".
  for (int n = 0; n < 8; ++n) text[static_cast<std::size_t>(n)] = Digits[(crc >> (28 - 4 * n)) & 15u];
  return text;
}

}  // namespace verbina

#include "store/formats.h"

#include <algorithm>

namespace verbina {

char FoldAtoZ(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string IndexKey(std::string_view wordField) {
  std::string key(wordField);
  std::transform(key.begin(), key.end(), key.begin(), FoldAtoZ);
  return key;
}

bool IndexKeyLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(FoldAtoZ(a[i]));
    const auto y = static_cast<unsigned char>(FoldAtoZ(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

}  // namespace verbina

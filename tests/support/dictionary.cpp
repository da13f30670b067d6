#include "support/dictionary.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/cp437_text.h"
#include "shell/shell.h"

namespace verbina::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "verbina-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(File(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WordField(const std::string& word) {
  std::string field = Cp437Text(word);
  field.resize(20, ' ');
  return field;
}

std::string IndexRecord(const std::string& word, long record) {
  std::string number = " " + std::to_string(record);
  number.resize(5, ' ');
  return WordField(word) + number;
}

void WriteDictionary(const TempDir& dir, const std::vector<Entry>& entries) {
  for (int l = 0; l < 4; ++l) {
    auto word = [l](const Entry& e) { return l == 0 ? e.hol : l == 1 ? e.nem : l == 2 ? e.slo : e.ang; };
    std::string words;
    std::vector<long> order;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      words += WordField(word(entries[i]));
      order.push_back(static_cast<long>(i + 1));
    }
    auto field = [&](long record) { return WordField(word(entries[static_cast<std::size_t>(record - 1)])); };
    std::stable_sort(order.begin(), order.end(),
                     [&](long a, long b) { return IndexKeyLess(field(a), field(b)); });
    std::string index;
    for (long record : order)
      index += IndexRecord(word(entries[static_cast<std::size_t>(record - 1)]), record);
    dir.Write(std::string(DataFiles::FileName(WordFile(l + 1))), words);
    dir.Write(std::string(DataFiles::FileName(IndexFile(l + 1))), index);
  }
}

std::optional<ProgramEnd> ProgramRun::Run() {
  try {
    return RunProgram(console, files);
  } catch (const ScriptedBackend::ScriptEnded&) {
    return std::nullopt;
  }
}

std::string ProgramRun::Row(int row, int first, int last) const {
  return Utf8Text(console.screen().Row(row, first, last));
}

std::string ProgramRun::Text() const {
  std::string text;
  for (int row = 1; row <= Screen::Rows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", row);
    text += label + Row(row) + "|\n";
  }
  return text;
}

}  // namespace verbina::testing

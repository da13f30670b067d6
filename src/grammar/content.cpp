/*
 * Turns the UTF-8 content files into blocks of screen lines in code page 437. ParseContent walks
 * the text line by line and collects format errors as messages instead of stopping, so a faulty
 * file still gives the blocks it could read. Content parses all embedded files once and hands out
 * references into that shared table.
 */
#include "grammar/content.h"

#include <algorithm>
#include <map>

#include "cp437/cp437_text.h"

namespace verbina {

namespace {

constexpr std::string_view BlockMark = "==";
constexpr std::string_view CommentMark = "##";
constexpr std::string_view EndTitle = "end";

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr stops at the end of a shorter text, so such a text just compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Code page 437 bytes of a line, and whether it held characters that have none or control codes.
std::string ScreenBytes(std::string_view utf8, bool& unshowable) {
  std::string bytes = Cp437Text(utf8);
  // Cp437Text writes '?' for a character that code page 437 lacks.
  unshowable = std::count(bytes.begin(), bytes.end(), '?') != std::count(utf8.begin(), utf8.end(), '?');
  for (char c : bytes) {
    auto code = static_cast<unsigned char>(c);
    // A tab counts as a control code here; the byte stays in the line and is only reported.
    if (code < 32 || code == 127) unshowable = true;
  }
  return bytes;
}

}  // namespace

ContentFile ParseContent(std::string_view utf8, std::size_t width) {
  ContentFile file;
  auto problem = [&file](std::size_t lineNumber, const std::string& what) {
    file.problems.push_back("line " + std::to_string(lineNumber) + ": " + what);
  };
  bool inBlock = false;
  bool ended = false;
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t end = utf8.find('\n', pos);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(pos, end - pos);
    // When the last line has no newline, pos lands one past the size, which ends the loop.
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (ended) {
      if (!TrimBlanks(line).empty()) problem(lineNumber, "text after the end line");
      continue;
    }
    // Skipped inside a block as well, so a comment adds no screen line.
    if (StartsWith(line, CommentMark)) continue;
    if (StartsWith(line, BlockMark)) {
      std::string_view title = TrimBlanks(line.substr(BlockMark.size()));
      if (title == EndTitle) {
        ended = true;
      } else {
        file.blocks.push_back({std::string(title), {}});
        inBlock = true;
      }
      continue;
    }
    if (!inBlock) {
      // Only a truly empty line passes here; one made of blanks is reported.
      if (!line.empty()) problem(lineNumber, "text before the first block");
      continue;
    }

    // The backslash goes before conversion, so it is neither shown nor counted against the width.
    bool unpadded = !line.empty() && line.back() == '\\';
    if (unpadded) line.remove_suffix(1);
    bool unshowable = false;
    std::string bytes = ScreenBytes(line, unshowable);
    if (unshowable) problem(lineNumber, "a character that the screen cannot show");
    if (bytes.size() > width) {
      problem(lineNumber, std::to_string(bytes.size()) + " characters, more than " + std::to_string(width));
      bytes.resize(width);
    }
    // With width 51, "abc" becomes 51 bytes, while "abc\" stays at 3.
    if (!unpadded) bytes.resize(width, ' ');
    file.blocks.back().lines.push_back(std::move(bytes));
  }
  if (!ended) problem(lineNumber, "no end line");
  return file;
}

std::size_t ContentWidth(std::string_view name) { return name == ConjugationNl ? 51 : 79; }

const ContentFile& Content(std::string_view name) {
  // The keys are views of the source names, so those names must outlive this table.
  static const std::map<std::string_view, ContentFile> parsed = [] {
    std::map<std::string_view, ContentFile> files;
    for (const ContentSource& source : EmbeddedContent())
      files.emplace(source.name, ParseContent(source.text, ContentWidth(source.name)));
    return files;
  }();
  // Static, so the reference returned for an unknown name stays valid.
  static const ContentFile none;
  auto found = parsed.find(name);
  return found == parsed.end() ? none : found->second;
}

}  // namespace verbina

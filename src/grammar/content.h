#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace verbina {

// A content file as compiled into the program: its name and its UTF-8 text.
struct ContentSource {
  std::string_view name;
  std::string_view text;
};

// The files of src/grammar/content (generated at build time).
std::span<const ContentSource> EmbeddedContent();

// One block of a content file: screen lines in code page 437, padded with blanks to the width
// unless marked as unpadded.
struct ContentBlock {
  std::string title;  // UTF-8, for messages
  std::vector<std::string> lines;
};

struct ContentFile {
  std::vector<ContentBlock> blocks;
  // What does not follow the format, one message each ("line 12: 80 characters, more than 79").
  std::vector<std::string> problems;
};

// Parses the text of a content file. Lines are converted to code page 437 and padded to `width`;
// a line longer than that is cut to it and named among the problems.
ContentFile ParseContent(std::string_view utf8, std::size_t width);

// The width of the lines of a content file: 51 for the Dutch tables, 79 for the rest.
std::size_t ContentWidth(std::string_view name);

// An embedded content file, parsed at first use; a name that is not embedded gives no blocks.
const ContentFile& Content(std::string_view name);

// The content files of the grammar reference.
inline constexpr std::string_view ConjugationNl = "conjugation_nl.txt";
inline constexpr std::string_view ConjugationDe = "conjugation_de.txt";
inline constexpr std::string_view PronunciationNl = "pronunciation_nl.txt";
inline constexpr std::string_view PronunciationDe = "pronunciation_de.txt";
inline constexpr std::string_view GrammarDe = "grammar_de.txt";

}  // namespace verbina

/*
 * Turns the articles of one language into a dictd database by writing an input file for the
 * program dictfmt and running it as a child process. Start writes the input and launches the
 * program; Finish waits for it and counts the lines of the index it made. Both work on the base
 * path and log path that Start sets, so Finish must follow a Start on the same object. The input
 * and log files are left beside the results.
 */
#include "data_tool/export_dictd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "folder/folder.h"
#include "folder/new_file.h"

namespace verbina::data {

namespace {

// Separates the headwords of an article; no exported word holds a control character.
constexpr std::string_view Separator = "\x1F";

// The two blanks keep an article line that begins with "%h" or "%d" from being read as a marker.
// An empty text still gives one line, of two blanks.
void AppendIndented(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    out += "  ";
    out += text.substr(start, end - start);
    out += '\n';
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// The last line of dictfmt's output that says anything, for an error message.
std::string LastLine(const std::string& text) {
  // Splits at carriage returns too, so progress text that overwrites itself counts as separate
  // lines. Blank parts never replace the line kept so far.
  std::string line;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    if (part.find_first_not_of(" \t") != std::string::npos) line = part;
    start = end + 1;
  }
  return line;
}

}  // namespace

std::string DictfmtInput(const LanguageArticles& articles, const std::string& infoText) {
  // The first entry has an empty headword and carries the info text, which is not indented: no
  // line of it may begin with a marker.
  std::string input = "%h\n%d\n" + infoText + "\n";
  for (const Article& article : articles.articles) {
    input += "%h ";
    input += article.headword;
    for (const std::string& word : article.alternatives) {
      input += Separator;
      input += word;
    }
    input += "\n%d\n";
    AppendIndented(input, article.text);
  }
  return input;
}

void DictdBuild::Start(const std::string& folder, const std::string& name, const LanguageArticles& articles,
                       const DictionaryInfo& info) {
  base_ = PathIn(folder, name);
  log_ = base_ + ".log";
  const std::string input = base_ + ".dictfmt";
  folder::WriteSyncedFile(input, DictfmtInput(articles, info.bookName + "\n" + info.description));
  const std::vector<std::string> argv = {"dictfmt",
                                         "-p",
                                         "--utf8",
                                         "--columns",
                                         "0",
                                         "--without-headword",
                                         "--without-header",
                                         "--without-url",
                                         "--without-time",
                                         "--index-keep-orig",
                                         "--headword-separator",
                                         std::string(Separator),
                                         "-s",
                                         info.bookName,
                                         base_};
  // A nonzero result is an error number from starting the program; a failure of dictfmt itself
  // shows only in Finish.
  if (const int error = dictfmt_.Start(argv, input, log_)) {
    if (error == ENOENT)
      throw ToolError("dictfmt is not installed (Debian package dictfmt); it builds the dictd export");
    throw ToolError(std::string("cannot run dictfmt: ") + std::strerror(error));
  }
}

long DictdBuild::Finish() {
  const int status = dictfmt_.Wait();
  if (status != 0) {
    std::string said;
    // A log that cannot be read costs only the detail: the failure is still reported with its
    // status.
    try {
      said = LastLine(folder::ReadFile(log_));
    } catch (const ToolError&) {
    }
    throw ToolError(
        "dictfmt failed (" +
        (status > 128 ? "signal " + std::to_string(status - 128) : "status " + std::to_string(status)) + ")" +
        (said.empty() ? "" : ": " + said));
  }
  // Read only after a status of 0, when the index is complete. Each entry is one line, so the
  // newlines are the count.
  const std::string index = folder::ReadFile(base_ + ".index");
  return static_cast<long>(std::count(index.begin(), index.end(), '\n'));
}

}  // namespace verbina::data

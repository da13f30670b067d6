#include "data_tool/export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "cp437/cp437_text.h"
#include "data_tool/articles.h"
#include "data_tool/commands.h"
#include "data_tool/export_dictd.h"
#include "data_tool/export_stardict.h"
#include "data_tool/sources.h"
#include "data_tool/text.h"
#include "folder/folder.h"
#include "folder/new_file.h"
#include "folder/writers.h"
#include "store/dictionary_check.h"
#include "store/posix_io.h"
#include "store/temporary_files.h"

#ifndef VERBINA_VERSION
#define VERBINA_VERSION "unknown"
#endif

namespace verbina::data {

namespace fs = std::filesystem;

namespace {

// The endings of the files an export writes, of both formats, and of those made from them: a
// compressed .dict.dz a user may have made, and the offset caches a StarDict reader writes
// beside .idx and .syn.
constexpr std::array<std::string_view, 8> OwnEndings = {".ifo",     ".idx",   ".syn",     ".dict",
                                                        ".dict.dz", ".index", ".idx.oft", ".syn.oft"};
// Those of them that an export removes: a new export replaces what they were made from.
constexpr std::array<std::string_view, 3> StaleEndings = {".dict.dz", ".idx.oft", ".syn.oft"};

bool IsOwnFile(const std::string& name) {
  for (const Language& language : Languages) {
    const std::string base = DictionaryName(language.id);
    for (std::string_view ending : OwnEndings)
      if (name == base + std::string(ending)) return true;
  }
  return false;
}

// The languages' entries in words, for the info fields: "Dutch words with their German, Slovak
// and English translations".
std::string Contents(LanguageId language) {
  std::vector<std::string> others;
  for (const Language& other : Languages)
    if (other.id != language) others.emplace_back(other.englishName);
  return std::string(LanguageOf(language).englishName) + " words with their " + others[0] + ", " + others[1] +
         " and " + others[2] + " translations";
}

// ToolError unless the target can take the export: a folder (or nothing yet) that holds only
// files of ours, unless forced, and none of our names taken by something else than a file.
void RequireTarget(const std::string& target, bool force) {
  struct stat info;
  if (::stat(target.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    throw ToolError(target + ": " + std::strerror(errno) + "; nothing exported");
  }
  if (!S_ISDIR(info.st_mode)) throw ToolError(target + ": not a folder; nothing exported");
  std::vector<std::string> others;
  std::error_code error;
  for (fs::directory_iterator it(target, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsTemporaryName(name)) continue;  // a work folder of a stopped export: removed before writing
    if (!IsOwnFile(name)) {
      others.push_back(name);
      continue;
    }
    struct stat own;
    if (::lstat(it->path().c_str(), &own) == 0 && !S_ISREG(own.st_mode))
      throw ToolError(it->path().string() + ": not a regular file; nothing exported");
  }
  if (error) throw ToolError(target + ": " + error.message() + "; nothing exported");
  if (others.empty() || force) return;
  std::sort(others.begin(), others.end());
  std::string named;
  for (std::size_t i = 0; i < others.size() && i < 3; ++i) named += (i ? ", " : "") + others[i];
  if (others.size() > 3) named += ", ...";
  throw ToolError(target + " holds " + Counted(others.size(), "other file", "other files") + " (" + named +
                  "); nothing exported (--force writes beside them, deleting none)");
}

// Removes a file of ours that the new export does not replace (an older .syn, a .dict.dz, a
// cache).
void RemoveStale(const std::string& path) {
  if (const int error = RemovePath(path); error != ENOENT) ThrowOnError(error, path);
}

}  // namespace

void WriteExportFiles(const std::string& target, const std::vector<ExportFile>& files) {
  folder::MakeFolder(target);
  // A rename cannot replace a folder: refused before anything is written.
  for (const ExportFile& file : files) {
    const std::string path = PathIn(target, file.name);
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      throw ToolError(path + ": " + std::strerror(EISDIR) + "; nothing exported");
  }
  if (::access(target.c_str(), W_OK) != 0)
    throw ToolError("cannot create a file in " + target + ": " + std::strerror(errno));
  // Only work folders: a temporary file in OUT may be one that a journal of a dictionary folder
  // still names, which only a writer holding that folder's lock may touch.
  folder::RemoveLeftoverWorkFolders(target);
  folder::WorkFolder work(target);
  std::vector<std::unique_ptr<folder::NewFile>> made;  // removed with the work folder unless renamed
  for (const ExportFile& file : files) {
    struct stat old;
    const bool replaces = ::stat(PathIn(target, file.name).c_str(), &old) == 0;
    made.push_back(std::make_unique<folder::NewFile>(work.Path(), file.name));
    made.back()->Write(file.bytes, replaces ? old.st_mode & 07777 : folder::CreatedMode());
  }
  for (std::size_t i = 0; i < files.size(); ++i) made[i]->RenameOver(PathIn(target, files[i].name));
  ThrowOnError(SyncFolder(target), target);
}

std::string ExportDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[16] = "";
  if (::localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

int ExportDictionaries(const std::string& folder, const std::string& target, const DictionaryExport& request,
                       std::ostream& out, std::ostream& err) {
  folder::NoteWriter(folder, "export", err);
  const FolderImage files = folder::ReadFolder(folder);
  const std::vector<DictionaryProblem> problems = CheckDictionary(files);
  if (!problems.empty()) {
    for (const DictionaryProblem& problem : problems) err << Utf8Text(DescribeProblem(problem)) << '\n';
    err << "verbina-data export: " << Counted(problems.size(), "problem", "problems") << " in " << folder
        << ", nothing exported ('verbina-data repair' rebuilds the indexes)\n";
    return ExitProblems;
  }
  RequireTarget(target, request.force);
  folder::MakeFolder(target);
  if (::access(target.c_str(), W_OK) != 0)
    throw ToolError(target + ": " + std::strerror(errno) + "; nothing exported");

  std::vector<LanguageId> languages = request.languages;
  if (languages.empty()) languages = {Dutch, German, Slovak, English};
  const bool stardict = request.format == ExportFormat::Stardict;
  struct Built {
    LanguageId language;
    LanguageArticles articles;
    long headwords = 0, spellings = 0;
    bool synonyms = false;
  };
  const FolderSpellings spellings = ReadSpellings(files);
  NoteLeftOut(spellings.problems, "export", err);
  std::vector<Built> built;
  for (LanguageId language : languages)
    built.push_back({language, ArticlesOf(files, language, spellings.valid)});

  folder::RemoveLeftoverWorkFolders(target);
  folder::WorkFolder temporary(target);
  std::vector<std::string> written;  // names, in the order they are renamed into place
  if (stardict) {
    for (Built& b : built) {
      const std::string name = DictionaryName(b.language);
      const DictionaryInfo info = {BookName(b.language), "", request.date};
      DictionaryInfo described = info;
      described.description = Counted(b.articles.entries, "entry", "entries") + ": " + Contents(b.language) +
                              ". Exported from Verbina " VERBINA_VERSION " on " + request.date + ".";
      const StardictFiles made = MakeStardict(b.articles, described);
      b.headwords = made.words;
      b.spellings = made.synonyms;
      b.synonyms = made.synonyms > 0;
      folder::WriteSyncedFile(PathIn(temporary.Path(), name + ".dict"), made.dict);
      written.push_back(name + ".dict");
      if (b.synonyms) {
        folder::WriteSyncedFile(PathIn(temporary.Path(), name + ".syn"), made.syn);
        written.push_back(name + ".syn");
      }
      folder::WriteSyncedFile(PathIn(temporary.Path(), name + ".idx"), made.idx);
      folder::WriteSyncedFile(PathIn(temporary.Path(), name + ".ifo"), made.ifo);
      written.push_back(name + ".idx");
      written.push_back(name + ".ifo");
    }
  } else {
    std::vector<std::unique_ptr<DictdBuild>> builds;
    for (Built& b : built) {
      DictionaryInfo info = {BookName(b.language), "", request.date};
      info.description = Counted(b.articles.entries, "entry", "entries") + ": " + Contents(b.language) +
                         ".\nExported from Verbina " VERBINA_VERSION " on " + request.date + ".";
      builds.push_back(std::make_unique<DictdBuild>());
      builds.back()->Start(temporary.Path(), DictionaryName(b.language), b.articles, info);
    }
    for (std::size_t i = 0; i < built.size(); ++i) {
      Built& b = built[i];
      b.headwords = builds[i]->Finish();
      for (const Article& article : b.articles.articles)
        b.spellings += static_cast<long>(article.alternatives.size());
      const std::string name = DictionaryName(b.language);
      for (const char* ending : {".dict", ".index"}) {
        const std::string path = PathIn(temporary.Path(), name + ending);
        ThrowOnError(SyncFile(path), path);
        written.push_back(name + ending);
      }
    }
  }
  for (const Built& b : built) {
    const std::string base = PathIn(target, DictionaryName(b.language));
    for (std::string_view ending : StaleEndings) RemoveStale(base + std::string(ending));
    if (stardict && !b.synonyms) RemoveStale(base + ".syn");
  }
  for (const std::string& name : written)
    folder::RenameFile(PathIn(temporary.Path(), name), PathIn(target, name));
  ThrowOnError(SyncFolder(target), target);

  for (const Built& b : built) {
    out << DictionaryName(b.language) << ": " << Counted(b.articles.entries, "entry", "entries") << ", "
        << Counted(b.articles.articles.size(), "article", "articles") << ", ";
    if (stardict) {
      out << Counted(b.headwords, "headword", "headwords") << " and "
          << Counted(b.spellings, "synonym", "synonyms");
    } else {
      out << Counted(b.headwords, "headword", "headwords") << " in the index";
    }
    out << '\n';
  }
  out << "exported " << Counted(built.size(), "dictionary", "dictionaries") << " ("
      << (stardict ? "StarDict" : "dictd") << ") into " << target << '\n';
  return ExitOk;
}

}  // namespace verbina::data

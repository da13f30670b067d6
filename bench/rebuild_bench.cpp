// The in-place sort of the indexes (RebuildIndexes) of a 9,999-entry dictionary after one
// appended word that belongs near the start, and after one overwritten word that moves towards
// the end, against a bare loop of the same preads and pwrites on the same files (the floor). The
// data stays in the page cache.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_backend.h"
#include "console/text_console.h"
#include "entry/entry.h"
#include "session/session.h"
#include "store/dictionary_build.h"
#include "store/files.h"
#include "store/formats.h"
#include "support/session_rig.h"
#include "support/temp_folder.h"

namespace verbina {
namespace {

constexpr int Entries = 9'999;

// One positioned read or write as the sort made it.
struct Access {
  std::string path;
  bool write;
  std::int64_t offset;
  std::size_t size;
};

// The real file system, noting every access.
class RecordingFileSystem : public FileSystem {
 public:
  class File : public RecordFile {
   public:
    File(RecordingFileSystem& owner, std::string path, std::unique_ptr<RecordFile> real)
        : owner_(owner), path_(std::move(path)), real_(std::move(real)) {}
    int ReadAt(std::int64_t offset, char* data, std::size_t size, std::size_t& got) override {
      if (owner_.recording) owner_.log.push_back({path_, false, offset, size});
      return real_->ReadAt(offset, data, size, got);
    }
    int WriteAt(std::int64_t offset, const char* data, std::size_t size) override {
      if (owner_.recording) owner_.log.push_back({path_, true, offset, size});
      return real_->WriteAt(offset, data, size);
    }
    int Length(std::int64_t& length) override { return real_->Length(length); }
    int Truncate(std::int64_t length) override { return real_->Truncate(length); }
    int Sync() override { return real_->Sync(); }

   private:
    RecordingFileSystem& owner_;
    std::string path_;
    std::unique_ptr<RecordFile> real_;
  };
  std::unique_ptr<RecordFile> Open(const std::string& path, int& error) override {
    std::unique_ptr<RecordFile> real = PosixFileSystem().Open(path, error);
    if (!real) return nullptr;
    return std::make_unique<File>(*this, path, std::move(real));
  }
  int WriteFile(const std::string& path, std::string_view bytes, WriteMode mode) override {
    return PosixFileSystem().WriteFile(path, bytes, mode);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return PosixFileSystem().Rename(from, to);
  }
  int Link(const std::string& from, const std::string& to) override {
    return PosixFileSystem().Link(from, to);
  }
  int Remove(const std::string& path) override { return PosixFileSystem().Remove(path); }
  int SyncFolder(const std::string& folder) override { return PosixFileSystem().SyncFolder(folder); }
  bool recording = false;
  std::vector<Access> log;
};

std::string Word(int i) {
  char word[16];
  std::snprintf(word, sizeof word, "slovo%05d", i);
  return word;
}

// A sorted dictionary, then one change that the sort has to put in its place.
struct Case {
  explicit Case(bool append) {
    std::vector<EntryWords> entries;
    for (int i = 1; i <= (append ? Entries - 1 : Entries); ++i)
      entries.push_back({Word(i), Word(i), Word(i), Word(i)});
    std::array<std::string, 8> files = BuildWordAndIndexFiles(entries);
    if (append) {
      // The new entry's word belongs near the start: appended at the end of every file.
      const std::string word = "slovo00005a";
      for (int l = 0; l < 4; ++l) {
        files[static_cast<std::size_t>(l)] += WordFieldBytes(word);
        files[static_cast<std::size_t>(4 + l)] += IndexRecordBytes(word, Entries);
      }
    } else {
      // Record 10, at position 10, gets a word that belongs near the end.
      const std::string word = "slovo09990a";
      for (int l = 0; l < 4; ++l) {
        files[static_cast<std::size_t>(l)].replace(9 * 20, 20, WordFieldBytes(word));
        files[static_cast<std::size_t>(4 + l)].replace(9 * 25, 25, IndexRecordBytes(word, 10));
      }
    }
    for (int file = HolNed; file <= AngAbc; ++file) {
      const std::string& bytes = files[FileSlot(file)];
      pristine[FileSlot(file)] = bytes;
      std::vector<std::string> records;
      if (file >= HolAbc) {
        for (std::size_t i = 0; i < bytes.size(); i += 25) records.push_back(bytes.substr(i, 25));
        std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
          return IndexKeyLess(std::string_view(a).substr(0, 20), std::string_view(b).substr(0, 20));
        });
        for (const std::string& r : records) sorted[FileSlot(file)] += r;
      }
    }
  }
  std::string Path(int file) const { return dir + "/" + std::string(DataFiles::FileName(file)); }
  void Restore() const {
    for (int file = HolNed; file <= AngAbc; ++file) {
      std::ofstream out(Path(file), std::ios::binary | std::ios::trunc);
      out << pristine[FileSlot(file)];
    }
  }
  bool SortedLikeAStableSort() const {
    for (int file = HolAbc; file <= AngAbc; ++file) {
      std::ifstream in(Path(file), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (bytes != sorted[FileSlot(file)]) return false;
    }
    return true;
  }
  testing::TempDir folder;
  const std::string dir = folder.path();
  std::array<std::string, 8> pristine;
  std::array<std::string, 8> sorted;
};

struct Program : testing::SessionRig<BenchBackend> {
  Program(const Case& c, FileSystem& fs) : SessionRig(c.dir, fs) {}
};

void BM_Rebuild(benchmark::State& state) {
  Case c(state.range(0) == 1);
  RecordingFileSystem fs;
  for (auto _ : state) {
    state.PauseTiming();
    c.Restore();
    Program p(c, fs);
    state.ResumeTiming();
    RebuildIndexes(p.session);
  }
  if (!c.SortedLikeAStableSort()) state.SkipWithError("the result differs from a stable sort");
}

// The same preads and pwrites that one sort makes, in a bare loop on the same files.
void BM_Floor(benchmark::State& state) {
  Case c(state.range(0) == 1);
  RecordingFileSystem fs;
  {
    c.Restore();
    Program p(c, fs);
    fs.recording = true;
    RebuildIndexes(p.session);
  }
  std::vector<int> fds;
  std::vector<std::string> paths;
  std::vector<int> fdOf;
  for (const Access& a : fs.log) {
    auto it = std::find(paths.begin(), paths.end(), a.path);
    if (it == paths.end()) {
      paths.push_back(a.path);
      fds.push_back(-1);
      it = paths.end() - 1;
    }
    fdOf.push_back(static_cast<int>(it - paths.begin()));
  }
  char buffer[64] = {};
  for (auto _ : state) {
    state.PauseTiming();
    c.Restore();
    for (std::size_t i = 0; i < paths.size(); ++i) fds[i] = open(paths[i].c_str(), O_RDWR | O_CLOEXEC);
    state.ResumeTiming();
    for (std::size_t i = 0; i < fs.log.size(); ++i) {
      const Access& a = fs.log[i];
      const int fd = fds[static_cast<std::size_t>(fdOf[i])];
      if (a.write) {
        benchmark::DoNotOptimize(pwrite(fd, buffer, a.size, static_cast<off_t>(a.offset)));
      } else {
        benchmark::DoNotOptimize(pread(fd, buffer, a.size, static_cast<off_t>(a.offset)));
      }
    }
    state.PauseTiming();
    for (int fd : fds) close(fd);
    state.ResumeTiming();
  }
  state.counters["accesses"] = static_cast<double>(fs.log.size());
}

// 1: an appended word near the start; 0: an overwritten word moving towards the end.
BENCHMARK(BM_Rebuild)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace verbina

#pragma once

#include <functional>
#include <string>
#include <utility>

#include "console/scripted_backend.h"
#include "console/text_console.h"
#include "session/session.h"
#include "store/files.h"

namespace verbina::testing {

// A part of the program on its own: a scripted console in text mode with the key line hidden, the
// data files of a folder opened with their hooks on that console, and a session over both, as
// start-up leaves them. A failure handler, when given, is installed before the files are opened.
template <class Backend = ScriptedBackend>
struct SessionRig {
  explicit SessionRig(const std::string& folder, FileSystem& fileSystem = PosixFileSystem(),
                      std::function<void(int, const std::string&)> onFailure = nullptr)
      : console(backend), hooks(console), files(hooks, folder, fileSystem), session(console, files) {
    console.SetTextMode();
    console.HideKeyLine();
    if (onFailure) console.SetFailureHandler(std::move(onFailure));
    files.OpenDataFiles();
  }

  Backend backend;
  TextConsole console;
  ConsoleHooks hooks;
  DataFiles files;
  Session session;
};

}  // namespace verbina::testing

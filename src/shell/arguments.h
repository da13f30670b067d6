#pragma once

#include <optional>
#include <string>

namespace verbina {

// An end of the program before it starts: what it prints and its exit status.
struct EarlyExit {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// What the command line of verbina asks for.
struct Arguments {
  std::optional<std::string> folder;  // FOLDER; none: the user's dictionary folder
  std::optional<EarlyExit> exit;      // --help and --version (status 0), a usage error (status 2)
};

// "verbina [FOLDER]" or "verbina --help | --version"; "--" ends the options, so that a folder may
// begin with "-". argv[0] is the program's name.
Arguments ParseArguments(int argc, const char* const* argv);

}  // namespace verbina

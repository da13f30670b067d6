// verbina-data: the maintenance tool of a dictionary folder.
#include <signal.h>

#include <iostream>
#include <string>
#include <vector>

#include "data_tool/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // A write over the file size limit fails (EFBIG) and the command says so, changing nothing,
  // instead of the tool ending in the middle of it.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = verbina::data::RunTool(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}

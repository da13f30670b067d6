// verbina-data: the maintenance tool of a dictionary folder.
#include <iostream>
#include <string>
#include <vector>

#include "data_tool/cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = verbina::data::RunTool(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}

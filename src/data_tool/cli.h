#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace verbina::data {

// Runs the tool on its arguments (without the program name) and answers its exit status: 0 ok,
// 1 problems or nothing found, 2 a usage error. Never throws.
int RunTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace verbina::data

/*
 * Checks how the command line is turned into either a folder to start with or an early exit with
 * its status, output and error text. The tables of cases go through one helper that builds the
 * argument array, and a failing case shows its arguments in the trace.
 */
#include "shell/arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verbina {
namespace {

const std::string Usage = "Usage: verbina [FOLDER]\n       verbina --help | --version\n";

// Lays the arguments out as main gets them: the program name first and a null pointer last, which
// the count leaves out, so {"dir"} gives a count of 2 with three pointers.
Arguments Parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"verbina"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return ParseArguments(static_cast<int>(argv.size() - 1), argv.data());
}

TEST(Arguments, AFolderOrNoneStartsTheProgram) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {{}, std::nullopt},           {{"."}, "."},           {{"slovniky/test"}, "slovniky/test"},
      {{"--", "-dir"}, "-dir"},      // after "--" a folder may begin with "-"
      {{"--", "--help"}, "--help"},  // ... and be named like an option
      {{"--", "--"}, "--"},         {{"dir", "--"}, "dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Arguments parsed = Parse(c.args);
    EXPECT_FALSE(parsed.exit);
    EXPECT_EQ(parsed.folder, c.folder);
  }
}

TEST(Arguments, HelpVersionAndUsageErrorsEndBeforeTheStart) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::string unknown = "verbina: unknown argument ";
  // With --help or --version beside another argument, the option itself is reported as unknown,
  // whether it comes first or last. A "--" is no folder, but the names on both sides of it count
  // together.
  const Case cases[] = {
      {{"--version"}, 0, "verbina " VERBINA_VERSION "\n", ""},
      {{"--bogus"}, 2, "", unknown + "'--bogus'\n" + Usage},
      {{"-"}, 2, "", unknown + "'-'\n" + Usage},
      {{""}, 2, "", unknown + "''\n" + Usage},
      {{"--", ""}, 2, "", unknown + "''\n" + Usage},  // no folder has an empty name
      {{"one", "two"}, 2, "", "verbina: one folder at most\n" + Usage},
      {{"one", "--", "two"}, 2, "", "verbina: one folder at most\n" + Usage},
      {{"--help", "x"}, 2, "", unknown + "'--help'\n" + Usage},  // --help and --version stand alone
      {{"x", "--version"}, 2, "", unknown + "'--version'\n" + Usage},
      {{"dir", "-x"}, 2, "", unknown + "'-x'\n" + Usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Arguments parsed = Parse(c.args);
    // Asserted, not expected: the lines below dereference the exit.
    ASSERT_TRUE(parsed.exit);
    EXPECT_EQ(parsed.exit->status, c.status);
    EXPECT_EQ(parsed.exit->out, c.out);
    EXPECT_EQ(parsed.exit->err, c.err);
  }
}

TEST(Arguments, HelpShowsTheUsageAndTheExitStatus) {
  const Arguments parsed = Parse({"--help"});
  ASSERT_TRUE(parsed.exit);
  EXPECT_EQ(parsed.exit->status, 0);
  EXPECT_EQ(parsed.exit->err, "");
  const std::string& help = parsed.exit->out;
  // One character more than the usage, which already ends in a line feed: a blank line must follow
  // it.
  EXPECT_EQ(help.substr(0, Usage.size() + 1), Usage + "\n");
  EXPECT_NE(help.find("\n  --version  show the version\n"), std::string::npos) << help;
  EXPECT_TRUE(
      help.ends_with("Exit status: 0 after quitting, 2 when it cannot start (a usage error, no terminal, "
                     "a folder\nit cannot use).\n"))
      << help;
}

}  // namespace
}  // namespace verbina

/*
 * Runs small child programs through RunProcess and compares exit status, standard output and
 * standard error with what each case expects. A table covers ordinary runs and the failures
 * reported as a status; the other two tests cover output larger than a pipe holds and calls that
 * throw. Together they fix the status scheme: the child's own code, 128 plus the signal number,
 * 126 for a missing directory or input file, 127 for a file that cannot be executed.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/process.h"

namespace verbina::e2e {
namespace {

TEST(RunProcessTest, HandsOverArgumentsEnvironmentDirectoryAndInput) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    ProcessOptions options;
    int status;
    std::string out;
    std::string err;
  };
  ProcessOptions inDirectory;
  inDirectory.directory = "/usr";
  ProcessOptions withText;
  withText.stdinText = "erste Zeile\nzweite Zeile ohne Ende";
  ProcessOptions withLargeText;  // far beyond a pipe's buffer, left unread by the child
  // `true` ends without reading these 1048576 bytes, so writing to a child that has gone away must
  // neither fail the run nor end the test process.
  withLargeText.stdinText = std::string(1 << 20, 'x');
  ProcessOptions environment;
  environment.set = {{"VERBINA_E2E_SET", "a=b c"}, {"HOME", "/elsewhere"}};
  // The variable is really set in this process before the runs, so "unset" in the output shows
  // that it was taken from the child.
  environment.unset = {"VERBINA_E2E_GONE"};
  ::setenv("VERBINA_E2E_GONE", "still here", 1);
  ProcessOptions missingDirectory;
  missingDirectory.directory = "/no/such/directory";
  ProcessOptions missingInput;
  missingInput.stdinPath = "/no/such/file";

  const Case cases[] = {
      {"arguments reach the program unchanged",
       {"/bin/sh", "-c", "printf '[%s]' \"$@\"", "sh", "two words", "semi;", "", "$HOME"},
       {},
       0,
       "[two words][semi;][][$HOME]",
       ""},
      {"program found on PATH", {"printf", "%s", "found"}, {}, 0, "found", ""},
      {"working directory", {"pwd"}, inDirectory, 0, "/usr\n", ""},
      {"standard input is empty by default", {"wc", "-c"}, {}, 0, "0\n", ""},
      {"standard input text", {"cat"}, withText, 0, "erste Zeile\nzweite Zeile ohne Ende", ""},
      {"unread standard input text", {"true"}, withLargeText, 0, "", ""},
      {"environment set, replaced and removed",
       {"/bin/sh", "-c", "echo \"$VERBINA_E2E_SET|$HOME|${VERBINA_E2E_GONE-unset}\"; env | grep -c '^HOME='"},
       environment,
       0,
       "a=b c|/elsewhere|unset\n1\n",
       ""},
      {"exit code and both streams",
       {"/bin/sh", "-c", "echo to-out; echo to-err >&2; exit 3"},
       {},
       3,
       "to-out\n",
       "to-err\n"},
      {"killed by a signal", {"/bin/sh", "-c", "kill -TERM $$"}, {}, 128 + SIGTERM, "", ""},
      {"missing working directory", {"true"}, missingDirectory, 126, "", ""},
      {"missing input file", {"true"}, missingInput, 126, "", ""},
      {"program that cannot be executed", {"/dev/null"}, {}, 127, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessResult r = RunProcess(c.argv, c.options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  ::unsetenv("VERBINA_E2E_GONE");
}

TEST(RunProcessTest, LargeOutputOnBothStreams) {
  // Far more than a pipe holds, on both streams at once: neither side may wait for the other.
  ProcessResult r =
      RunProcess({"/bin/sh", "-c", "yes out | head -c 300000 & yes err | head -c 300000 >&2; wait"});
  // The shell's last command is `wait` without operands, so 0 is its status.
  EXPECT_EQ(r.status, 0);
  std::string out, err;
  // 300000 bytes at four bytes a line ("out" and the line end) make 75000 lines.
  for (int i = 0; i < 75000; ++i) {
    out += "out\n";
    err += "err\n";
  }
  // Compared as a bool, since EXPECT_EQ would print both long texts on a mismatch.
  EXPECT_TRUE(r.out == out) << r.out.size() << " bytes on standard output";
  EXPECT_TRUE(r.err == err) << r.err.size() << " bytes on standard error";
}

TEST(RunProcessTest, RefusesWhatItCannotStart) {
  EXPECT_THROW(RunProcess({}), std::invalid_argument);
  // A name that PATH does not resolve throws, while /dev/null in the table above exists and gives
  // status 127.
  EXPECT_THROW(RunProcess({"verbina-e2e-no-such-program"}), std::runtime_error);
}

}  // namespace
}  // namespace verbina::e2e

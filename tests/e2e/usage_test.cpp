// The program's usage: --help names every flag the README's "Running it" lists, one line each;
// a flag it does not know, or one it cannot use, prints the same usage and stops with status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBinary = fs::path(FABULA_TEST_OUT).parent_path().parent_path() / "fabula";

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs the program with the arguments; standard error is caught in a file of the test's output.
Result runWith(const std::string& args) {
  static int calls = 0;
  const fs::path errFile =
      fs::path(FABULA_TEST_OUT) / "usage" /
      ("stderr_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt");
  fs::create_directories(errFile.parent_path());
  Result r;
  FILE* p = popen((kBinary.string() + " " + args + " 2>" + errFile.string()).c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int s = pclose(p);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  std::ifstream in(errFile);
  std::stringstream ss;
  ss << in.rdbuf();
  r.err = ss.str();
  return r;
}

// The flags of the command lines under the README's "Running it".
std::set<std::string> readmeFlags() {
  std::ifstream in(fs::path(FABULA_SOURCE_DIR) / "README.md");
  std::set<std::string> flags;
  bool inSection = false;
  const std::regex flag("--[a-z-]+");
  for (std::string l; std::getline(in, l);) {
    if (l.rfind("## ", 0) == 0) inSection = l == "## Running it";
    if (!inSection || l.rfind("    fabula", 0) != 0) continue;
    for (auto it = std::sregex_iterator(l.begin(), l.end(), flag); it != std::sregex_iterator();
         ++it)
      flags.insert(it->str());
  }
  return flags;
}

int linesStartingWith(const std::string& text, const std::string& start) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) n += l.rfind(start, 0) == 0;
  return n;
}

TEST(Usage, HelpNamesEveryFlagOnceAndTheAppsOwn) {
  ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
  const Result r = runWith("--help");
  EXPECT_EQ(r.status, 0);
  std::set<std::string> flags = readmeFlags();
  ASSERT_GE(flags.size(), 10u) << "the README's command lines were not found";
  flags.insert("--feed-base");
  for (const auto& f : flags) {
    EXPECT_EQ(linesStartingWith(r.out, "  " + f + " "), 1) << f << " in\n" << r.out;
  }
}

TEST(Usage, BadOptionsPrintTheUsageAndStopWithStatus2) {
  ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
  const std::string usage = runWith("--help").out;
  struct Case {
    const char* args;
    const char* says;  // the console line naming the mistake
  } cases[] = {
      {"--frobnicate", "Unknown option --frobnicate"},
      {"--device 12x", "Option --device wants WIDTHxHEIGHT"},
      {"--headless --device 750x1334", "A headless run needs --script FILE and --out DIR"},
      {"--feed-base ftp://example.org/", "Option --feed-base wants an http or https address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = runWith(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(linesStartingWith(r.out, c.says), 1) << r.out;
    EXPECT_EQ(r.err, usage);
  }
}

}  // namespace

// The shipped binary's answers to how it was started: the version it reports, the one line
// and status 1 when there is no display to show a window on, and the line for a --lang the
// tale does not offer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kBinary = fs::path(FABULA_TEST_OUT).parent_path().parent_path() / "fabula";
const fs::path kOut = fs::path(FABULA_TEST_OUT) / "command_line";

struct Result {
  int status = -1;
  std::string out;  // standard output: the app's console
};

Result run(const std::string& command) {
  Result r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int s = pclose(p);
  r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return r;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string fresh(const std::string& name) {
  const fs::path dir = kOut / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

}  // namespace

TEST(CommandLine, VersionIsTheProjectsVersion) {
  ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
  const Result r = run(kBinary.string() + " --version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("fabula ") + FABULA_PROJECT_VERSION + "\n");
}

// Without a display the window would run where nobody sees it: one line and status 1. A run
// that hangs instead is stopped by `timeout` (status 124) and fails here.
TEST(CommandLine, WithoutADisplayItSaysSoAndStops) {
  ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
  struct Case {
    const char* what;
    const char* env;  // added to a start with no display named at all
    const char* says;
    bool needsNoDrm;
  } cases[] = {
      {"nothing named", "", "No display to open a window on (DISPLAY and WAYLAND_DISPLAY", false},
      {"x11 asked for", "SDL_VIDEODRIVER=x11", "Cannot start the video system", false},
      // A display that does not answer: SDL falls back to its off-screen driver. Where a
      // graphics card is reachable SDL would try it first, so this case needs none.
      {"a display nobody serves", "DISPLAY=:87", "video driver shows nothing", true},
  };
  const std::string runtimeDir = fresh("runtime");  // no Wayland socket in it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsNoDrm && fs::exists("/dev/dri")) continue;
    const std::string docs = fresh(std::string("nodisplay_") + std::to_string(&c - cases));
    const std::string cmd =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR=" + runtimeDir +
        " SDL_AUDIODRIVER=dummy " + c.env + " timeout 30 " + kBinary.string() + " --resources " +
        FABULA_SOURCE_DIR + "/assets --documents " + docs + " 2>/dev/null";
    const Result r = run(cmd);
    EXPECT_EQ(r.status, 1) << cmd;
    const auto lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
  }
}

// The tale offers es, en, fr, de and it; anything else falls back to English with one line,
// as an unknown --store does.
TEST(CommandLine, LanguageTheTaleDoesNotOfferIsReported) {
  ASSERT_TRUE(fs::exists(kBinary)) << kBinary;
  const fs::path script = kOut / "wait.txt";
  fs::create_directories(kOut);
  std::ofstream(script) << "wait 100\n";
  struct Case {
    const char* lang;
    const char* line;  // the warning expected, or "" for none
  } cases[] = {
      {"xx", "Warning: the tale has no language \"xx\" (es, en, fr, de, it): using en"},
      {"pt_BR", "Warning: the tale has no language \"pt_BR\" (es, en, fr, de, it): using en"},
      {"fr", ""},
      {"ca", ""},  // Catalan gets the Spanish tale
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const std::string out = fresh(std::string("lang_") + c.lang);
    const std::string cmd = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + kBinary.string() +
                            " --headless --device 750x1334 --script " + script.string() +
                            " --out " + out + " --documents " + out + "/docs --lang " + c.lang +
                            " > /dev/null";
    ASSERT_EQ(run(cmd).status, 0) << cmd;
    int warnings = 0;
    for (const auto& l : linesOf(slurp(fs::path(out) / "console.log")))
      if (l.find("the tale has no language") != std::string::npos) {
        ++warnings;
        EXPECT_EQ(l, c.line);
      }
    EXPECT_EQ(warnings, *c.line ? 1 : 0);
  }
}

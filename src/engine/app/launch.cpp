// Command-line parsing; see launch.h.
#include "engine/app/launch.h"

#include <charconv>

#include "engine/core/log.h"

namespace engine {

// Turns the command line into a LaunchOptions and builds the usage text. The argc/argv form of
// parse drops the program name and hands the rest to the vector form, which walks the arguments
// once, logs each problem and clears ok but carries on, so one run reports several mistakes. Flags
// registered through addAppFlag live in a shared list that only usage reads; parse does not know
// them and calls them unknown if they are still among its arguments. parseSize accepts 16 to 16384
// per side and leaves its outputs untouched on failure.
bool parseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int a = 0, b = 0;
  const char* s = text.data();
  auto r1 = std::from_chars(s, s + x, a);
  auto r2 = std::from_chars(s + x + 1, s + text.size(), b);
  if (r1.ec != std::errc() || r1.ptr != s + x || r2.ec != std::errc() || r2.ptr != s + text.size())
    return false;
  if (a < 16 || b < 16 || a > 16384 || b > 16384) return false;
  w = a;
  h = b;
  return true;
}

LaunchOptions LaunchOptions::parse(int argc, char** argv) {
  std::vector<std::string> a;
  for (int i = 1; i < argc; ++i) a.emplace_back(argv[i]);
  return parse(a);
}

LaunchOptions LaunchOptions::parse(const std::vector<std::string>& args) {
  LaunchOptions o;
  o.args = args;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& f = args[i];
    // Takes the next argument as this flag's value and moves i past it, so the loop does not read
    // it as a flag. A next argument starting with "--" counts as a missing value and stays in
    // place: "--out --seed 5" reports --out, then still parses the seed. A single dash is accepted
    // as a value.
    auto value = [&](std::string& into) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        log("Option " + f + " needs a value (see --help)");
        o.ok = false;
        return false;
      }
      into = args[++i];
      return true;
    };
    std::string v;
    if (f == "--help" || f == "-h")
      o.help = true;
    else if (f == "--version")
      o.version = true;
    else if (f == "--headless")
      o.headless = true;
    else if (f == "--fullscreen")
      o.fullscreen = true;
    else if (f == "--device") {
      if (value(v) && !parseSize(v, o.deviceWidth, o.deviceHeight)) {
        log("Option --device wants WIDTHxHEIGHT in pixels, e.g. 1080x1920, not \"" + v + "\"");
        o.ok = false;
      }
    } else if (f == "--seed") {
      if (value(v)) {
        // Parsing into an unsigned 32-bit number rejects "-1" and reports 4294967296 as out of
        // range; the end check rejects trailing text such as "12a". The seed stays unset on
        // failure.
        uint32_t s = 0;
        auto r = std::from_chars(v.data(), v.data() + v.size(), s);
        if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
          log("Option --seed wants a whole number, not \"" + v + "\"");
          o.ok = false;
        } else {
          o.seed = s;
        }
      }
    } else if (f == "--script")
      value(o.script);
    else if (f == "--out")
      value(o.out);
    else if (f == "--lang")
      value(o.lang);
    else if (f == "--store")
      value(o.store);
    else if (f == "--resources")
      value(o.resources);
    else if (f == "--documents")
      value(o.documents);
    else {
      log("Unknown option " + f + " (see --help)");
      o.ok = false;
    }
  }
  // Checked after the loop because flags may come in any order; help and version are exempt since
  // they need no script or output folder.
  if (o.headless && !o.help && !o.version && (o.script.empty() || o.out.empty())) {
    log("A headless run needs --script FILE and --out DIR");
    o.ok = false;
  }
  return o;
}

namespace {
struct FlagHelp {
  std::string flag, meaning;
};

std::vector<FlagHelp>& appFlags() {
  // Built on the first call, so a flag can be registered even during static initialisation.
  static std::vector<FlagHelp> flags;
  return flags;
}

// "  --flag ARG             meaning", the meanings in one column.
std::string helpLine(const std::string& flag, const std::string& meaning) {
  std::string line = "  " + flag;
  // Pads to column 25: "  --help" is 8 characters and gets 17 spaces. A flag that already fills
  // the column still gets one space.
  line.append(line.size() < 25 ? 25 - line.size() : 1, ' ');
  return line + meaning + "\n";
}
}  // namespace

void LaunchOptions::addAppFlag(std::string flag, std::string meaning) {
  // The first registration of a flag wins; a repeat is ignored, even with another meaning.
  for (const auto& f : appFlags())
    if (f.flag == flag) return;
  appFlags().push_back({std::move(flag), std::move(meaning)});
}

std::string LaunchOptions::usage(const AppIdentity& app) {
  const std::string& name = app.program;
  const std::string& folder = app.folders.app;
  const FlagHelp engineFlags[] = {
      {"--help", "show this text and stop"},
      {"--version", "show the version and stop"},
      {"--device WxH",
       "simulate a device of W x H pixels (content size, letterbox, \"@2x\" files)"},
      {"--fullscreen", "start in full screen (F11 toggles it)"},
      {"--lang CODE", "interface language: es, en, fr, de or it"},
      {"--store NAME", "app store: google, apple or amazon"},
      {"--resources DIR",
       "read-only resource folder (default: the install's share/" + folder + ", else assets/)"},
      {"--documents DIR",
       "settings, progress and usage events (default: $XDG_DATA_HOME/" + folder + ")"},
      {"--headless", "no window: software renderer, virtual clock, simulated audio"},
      {"--script FILE", "headless: the commands to run (wait, tap, drag, shot, expect-scene, key)"},
      {"--out DIR", "headless: screenshots and logs go here"},
      {"--seed N", "seed of the random generator"},
  };
  std::string text = "Usage: " + name + " [options]\n" + "       " + name +
                     " --headless --device WxH --script FILE --out DIR [--seed N]\n" + "Options:\n";
  for (const auto& f : engineFlags) text += helpLine(f.flag, f.meaning);
  for (const auto& f : appFlags()) text += helpLine(f.flag, f.meaning);
  return text;
}

LaunchOptions& launchOptions() {
  static LaunchOptions o;
  return o;
}

}  // namespace engine

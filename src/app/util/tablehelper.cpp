// Shared helpers. The music starters play the sounds loaded at start-up (see appsound.h).
#include "app/util/tablehelper.h"

#include <fstream>

#include "app/util/appsound.h"
#include "engine/audio/mixer.h"
#include "engine/core/log.h"
#include "engine/core/random.h"

namespace fabula {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void playMusic(const char* key, double volume) {
  constexpr int kMusicChannel = 1;
  auto& mixer = engine::mixer();
  // Any sound on the channel blocks the start, so changing from one music to the other needs
  // channel 1 to be free first.
  if (mixer.isPlaying(kMusicChannel)) return;
  // Tested beforehand because playAppSound would only return 0 for a missing sound, without a line
  // in the log.
  if (!appSound(key)) {
    engine::log(std::string("[Table Helper] - Error: sound not loaded: ") + key);
    return;
  }
  playAppSound(key, engine::PlayOptions{.channel = kMusicChannel, .loops = -1});
  mixer.setVolume(kMusicChannel, volume);
}

}  // namespace

RGB hex2rgb(std::string_view colour) {
  std::string digits;
  for (char c : colour)
    if (c != '#') digits += c;
  int v[6];
  // The length is tested first so that the loop never reads past the end of digits; the loop then
  // stops at the first character that is not hexadecimal.
  bool ok = digits.size() >= 6;
  for (int i = 0; ok && i < 6; ++i)
    ok = (v[i] = hexValue(digits[static_cast<std::size_t>(i)])) >= 0;
  if (!ok) {
    engine::log("[Table Helper] - Error: not a colour: \"" + std::string(colour) + "\"");
    return {};
  }
  // "FF8000" gives the pairs 255, 128 and 0, which become 1, 0.502 and 0.
  return {(v[0] * 16 + v[1]) / 255.0f, (v[2] * 16 + v[3]) / 255.0f, (v[4] * 16 + v[5]) / 255.0f};
}

bool fileExists(std::string_view fileName, engine::Folder folder) {
  if (fileName.empty()) {
    engine::log("fileName is missing");
    return false;
  }
  const std::string& dir = engine::folders().dir(folder);
  if (dir.empty()) return false;
  std::string path = engine::joinPath(dir, fileName);
  if (!engine::fileExists(path)) return false;
  // Opening the file as well turns one that exists but cannot be read into false.
  std::ifstream f(path, std::ios::binary);
  return f.is_open();
}

void playMainMusic() { playMusic("mainmusic", 0.3); }

void playFinishPuzzleMusic() { playMusic("finishpuzzlemusic", 0.5); }

std::optional<std::vector<std::string>> TableHelper::explode(std::string_view delimiter,
                                                             std::string_view text) const {
  // An empty delimiter would match at every position without moving start, and the loop would
  // never end.
  if (delimiter.empty()) return std::nullopt;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(delimiter, start)) != std::string_view::npos;
       start = at + delimiter.size())
    pieces.emplace_back(text.substr(start, at - start));
  // The rest after the last delimiter is always added, so "a,,b" gives "a", "", "b" and an empty
  // text gives one empty piece.
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::vector<int> TableHelper::unsortedTable(int n) const {
  std::vector<int> left;
  for (int i = 1; i <= n; ++i) left.push_back(i);
  std::vector<int> out;
  out.reserve(left.size());
  while (!left.empty()) {
    // Draws without putting back: random gives 1 to the size, less one for the index. From {1, 2,
    // 3} a draw of 2 moves out the 2 and leaves {1, 3}, so no number repeats. With n of 0 or less
    // the loop never runs and the result is empty.
    int at = engine::random(static_cast<int>(left.size())) - 1;
    out.push_back(left[static_cast<std::size_t>(at)]);
    left.erase(left.begin() + at);
  }
  return out;
}

}  // namespace fabula

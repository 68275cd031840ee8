// Shared set-up of the read-along tests: the scroll-text tests' runtime, tale and touch root,
// with a small narrated story of three sentences written into the documents folder (its WAV
// and its sentence timings, in English and French), read aloud under an English text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../scrolltext/support.h"
#include "engine/core/folders.h"

namespace readalongtest {

using fabula::ScrollTextItem;
using AutoScroll = ScrollTextItem::AutoScroll;

// "Chispa yawned." 300-1000 ms, "The sun rose over the hills." 1300-2300 ms, "Birds sang."
// 2600-3000 ms, in a narration of 3400 ms.
inline const char* kStory = "Chispa yawned. The sun rose over the hills.{linebreak}Birds sang.";
constexpr double kStoryMs = 3400;
struct Spoken {
  double start, end;
};
constexpr Spoken kSpoken[] = {{300, 1000}, {1300, 2300}, {2600, 3000}};

inline std::string storyTimings(double durationMs = kStoryMs,
                                const std::string& secondText = "The sun rose over the hills.") {
  return R"({"narration": "story.wav", "durationMs": )" + std::to_string(durationMs) +
         R"(, "sentences": [
  {"startMs": 300, "endMs": 1000, "from": 0, "to": 14, "text": "Chispa yawned."},
  {"startMs": 1300, "endMs": 2300, "from": 15, "to": 43, "text": ")" +
         secondText + R"("},
  {"startMs": 2600, "endMs": 3000, "from": 44, "to": 55, "text": "Birds sang."}]})";
}

// 16-bit mono at 44.1 kHz: a tone where the sentences are spoken, silence between.
inline void writeStoryWav(const std::string& path) {
  const int rate = 44100;
  const uint32_t frames = static_cast<uint32_t>(rate * kStoryMs / 1000);
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + frames * 2);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const double ms = i * 1000.0 / rate;
    bool spoken = false;
    for (const auto& s : kSpoken) spoken |= ms >= s.start && ms < s.end;
    u16(static_cast<uint16_t>(static_cast<int16_t>(spoken ? 6000 * std::sin(i * 0.03) : 0)));
  }
}

class ReadAlongTest : public scrolltest::ScrollTextTest {
 protected:
  void SetUp() override {
    ScrollTextTest::SetUp();
    // A folder of its own: the test programs run side by side.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path documents =
        std::filesystem::path(FABULA_TEST_OUT) / (std::string("readalong-") + info->name());
    std::filesystem::remove_all(documents);
    engine::folders().setDocumentsDir(documents.string());
    folder = documents / "library/readalong/sound";
    for (const char* lang : {"en", "fr"}) {
      std::filesystem::create_directories(folder / lang);
      writeStoryWav((folder / lang / "story.wav").string());
      writeTimings(lang, storyTimings());
    }
    fabula::gConfig->pVoiceLanguage = "en";
    fabula::gBookManager->pResourcesPath = "library/readalong/";
    fabula::gBookManager->pBasePath = engine::Folder::Documents;
  }
  void writeTimings(const std::string& lang, const std::string& json) {
    std::ofstream(folder / lang / "story.json") << json;
  }

  // The story's scroll text in a window low enough for the text to scroll, started.
  std::shared_ptr<ScrollTextItem> start(const std::string& mode = "readit", double speed = 1) {
    fabula::gConfig->pVoiceSpeed = speed;
    auto item = make(scrolltest::itemXml("story.wav", kStory, 90), mode);
    item->reset();
    return item;
  }
  // Runs frames until the narration has been heard for `ms` of its own time (at its speed).
  void until(const ScrollTextItem& item, double ms, double speed = 1) {
    runUntilPast(item.pMovementParameters.initialTime + ms / speed);
  }
  // A tap on the part of a sentence the window shows.
  bool tapSentence(const ScrollTextItem& item, size_t sentence) {
    const engine::Rect window = item.pScrollView->contentBounds();
    for (const engine::Rect& box : item.pParagraph->sentenceBoxes(sentence)) {
      const engine::Point a = item.pParagraph->localToContent(box.xMin, box.yMin);
      const engine::Point b = item.pParagraph->localToContent(box.xMax, box.yMax);
      const float top = std::max(a.y, window.yMin), bottom = std::min(b.y, window.yMax);
      if (bottom - top < 4) continue;
      const float x = (a.x + b.x) / 2, y = (top + bottom) / 2;
      engine::input().touch(engine::TouchPhase::Began, x, y);
      engine::input().touch(engine::TouchPhase::Ended, x, y);
      return true;
    }
    ADD_FAILURE() << "sentence " << sentence << " is not in the window";
    return false;
  }
  // The narration channel's plays of a part, as the mixer recorded them.
  std::vector<std::string> partPlays() const {
    std::vector<std::string> out;
    for (const auto& c : mixer->calls())
      if (c.find(" play 3 ") != std::string::npos && c.find(" from=") != std::string::npos)
        out.push_back(c.substr(c.find(" from=") + 1));
    return out;
  }
  static std::string part(double from, double to) {
    return "from=" + std::to_string(std::lround(from)) + " to=" + std::to_string(std::lround(to));
  }
  // Which sentences the paragraph draws lit.
  static std::vector<size_t> litStyles(const ScrollTextItem& item) {
    std::vector<size_t> out;
    for (size_t i = 0; i < item.pParagraph->sentenceCount(); ++i)
      if (item.pParagraph->sentenceStyle(i).background) out.push_back(i);
    return out;
  }

  std::filesystem::path folder;
};

}  // namespace readalongtest

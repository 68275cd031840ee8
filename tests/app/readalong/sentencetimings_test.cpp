// Sentence timing files: what they must hold to be read, which sentence a moment belongs to,
// character ranges turned into bytes of a UTF-8 text, and the file beside a narration.
#include "app/core/booksystem/sentencetimings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "support/logcapture.h"

using fabula::parseSentenceTimings;

namespace {

// Wraps ready-made sentence objects in a complete timings document. The duration is pasted in
// unquoted, so it reads as a JSON number, and an empty string for the sentences gives an empty
// array.
std::string file(const std::string& sentences, const std::string& duration = "3400") {
  return R"({"narration": "s.mp3", "durationMs": )" + duration + R"(, "sentences": [)" + sentences +
         "]}";
}
// The text is pasted in without escaping, so it must hold no quotes or backslashes. The range is
// half open and counted in characters: "Hola." from 0 to 5 is five characters.
std::string sentence(int start, int end, int from, int to, const std::string& text) {
  return R"({"startMs": )" + std::to_string(start) + R"(, "endMs": )" + std::to_string(end) +
         R"(, "from": )" + std::to_string(from) + R"(, "to": )" + std::to_string(to) +
         R"(, "text": ")" + text + R"("})";
}

}  // namespace

TEST(SentenceTimingsFile, IsReadOnlyWhenEverySentenceIsInOrderAndInsideTheNarration) {
  const std::string a = sentence(300, 1000, 0, 5, "Hola."), b = sentence(1300, 2000, 6, 10, "Adi.");
  auto good = parseSentenceTimings(file(a + "," + b), "good");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->narration, "s.mp3");
  EXPECT_DOUBLE_EQ(good->durationMs, 3400);
  ASSERT_EQ(good->sentences.size(), 2u);
  EXPECT_EQ(good->sentences[1].text, "Adi.");

  // Each entry breaks one rule and keeps the rest valid, so a refusal points at that rule. In the
  // overlaps, the first sentence ends at 1000 ms and character 5, while the second starts at 900
  // ms or at character 4.
  const std::pair<const char*, std::string> bad[] = {
      {"not JSON", "{\"durationMs\": "},
      {"not an object", "[1, 2]"},
      {"no length", R"({"sentences": [)" + a + "]}"},
      {"no sentences", file("")},
      {"a field missing", file(R"({"startMs": 300, "endMs": 1000, "from": 0, "text": "Hola."})")},
      {"a negative time", file(sentence(-300, 1000, 0, 5, "Hola."))},
      {"ends before it starts", file(sentence(1000, 300, 0, 5, "Hola."))},
      {"past the narration", file(sentence(300, 5000, 0, 5, "Hola."))},
      {"no characters", file(sentence(300, 1000, 5, 5, "Hola."))},
      {"overlapping in time", file(a + "," + sentence(900, 2000, 6, 10, "Adi."))},
      {"overlapping in the text", file(a + "," + sentence(1300, 2000, 4, 10, "Adi."))},
      {"a fractional character",
       file(R"({"startMs": 1, "endMs": 2, "from": 0.5, "to": 3, "text": "x"})")},
  };
  for (const auto& [why, json] : bad) {
    SCOPED_TRACE(why);
    LogCapture log;
    EXPECT_FALSE(parseSentenceTimings(json, "where.json"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("where.json"), std::string::npos) << log.lines[0];
  }
}

TEST(SentenceTimingsFile, EachSentenceLastsUntilTheNextOneStarts) {
  auto t = parseSentenceTimings(
      file(sentence(300, 1000, 0, 5, "Hola.") + "," + sentence(1300, 2000, 6, 10, "Adi.")), "t");
  ASSERT_TRUE(t);
  // 1100 falls in the pause between the sentences and still belongs to the first, which holds
  // until 1300. The last has no successor, so it stops at its own end: 1999 is inside, 2000 is
  // not. NaN belongs to no sentence.
  const std::pair<double, std::optional<size_t>> cases[] = {
      {0, std::nullopt}, {299, std::nullopt},  {300, 0},           {1100, 0}, {1300, 1},
      {1999, 1},         {2000, std::nullopt}, {NAN, std::nullopt}};
  for (const auto& [ms, want] : cases) EXPECT_EQ(t->sentenceAt(ms), want) << ms;
}

TEST(SentenceTimingsFile, FindsItsSentencesInTheTextByCharacterAndRefusesAnotherText) {
  // Six of the first sentence's 14 characters take two bytes in UTF-8, so it fills bytes 0 to 20
  // and the second starts at byte 21, not at character 15.
  const std::string text = "Él rió: «¡Sí!»\nY voló.";
  auto t = parseSentenceTimings(file(sentence(300, 1000, 0, 14, "Él rió: «¡Sí!»") + "," +
                                     sentence(1300, 2000, 15, 22, "Y voló.")),
                                "t");
  ASSERT_TRUE(t);
  auto ranges = t->byteRanges(text);
  ASSERT_TRUE(ranges);
  ASSERT_EQ(ranges->size(), 2u);
  EXPECT_EQ(text.substr((*ranges)[0].first, (*ranges)[0].second - (*ranges)[0].first),
            "Él rió: «¡Sí!»");
  EXPECT_EQ(text.substr((*ranges)[1].first), "Y voló.");
  // This text is longer than the 22 characters the ranges need, so it is refused for its words and
  // not for its length.
  EXPECT_FALSE(t->byteRanges("Il rit : « Oui ! »\nEt il vola."));
  EXPECT_FALSE(t->byteRanges("Él rió"));  // shorter than the ranges

  EXPECT_EQ(fabula::timingsFileFor("library/chispa/sound/en/scene1.mp3"),
            "library/chispa/sound/en/scene1.json");
  // A dot in a folder name is not an extension: with none on the file itself, .json is appended.
  EXPECT_EQ(fabula::timingsFileFor("sound.v2/voice"), "sound.v2/voice.json");
}

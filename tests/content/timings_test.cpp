// The sentence timings beside every narration: each file reads as the app reads it, has its
// narration's length as the app's mixer decodes it, holds every sentence of the scene's text
// in that language where it says, and the voice is quiet between its sentences and heard
// inside them.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "app/core/booksystem/sentencetimings.h"
#include "assets.h"
#include "engine/audio/decoder.h"
#include "engine/audio/internal/chunk.h"
#include "engine/audio/simmixer.h"

using namespace content;

namespace {

struct Narrated {
  std::string scene, speech;
  const XmlNode* paragraph;
};

std::vector<Narrated> narratedScenes(const XmlNode& book) {
  std::vector<Narrated> out;
  for (const auto& scenes : book["scenes"])
    for (const auto& s : (*scenes)["scene"])
      for (const auto& layers : (*s)["layers"])
        for (const auto& layer : (*layers)["layer"]) {
          std::vector<const XmlNode*> items;
          collectItems(*layer, items);
          for (const XmlNode* i : items)
            if (attr(*i, "@type") == "scrolltext" && i->first("paragraph"))
              out.push_back(
                  {attr(*s, "@id"), i->childValue("speech").value_or(""), i->first("paragraph")});
        }
  return out;
}

// The text as the scroll text shows it.
std::string shownText(const XmlNode& paragraph, const std::string& lang) {
  for (const auto& t : paragraph["translation"])
    if (attr(*t, "@lang") == lang)
      return std::regex_replace(t->value().value_or(""), std::regex("\\{linebreak\\}"), "\n");
  return {};
}

// Loudness of 20 ms windows of a mono view of the decoded samples, in dBFS.
struct Loudness {
  static constexpr double kWindowMs = 20;
  std::vector<double> db;
  double at(double ms) const {
    const size_t i = static_cast<size_t>(std::max(0.0, ms) / kWindowMs);
    return i < db.size() ? db[i] : -120;
  }
  double loudest(double fromMs, double toMs) const {
    double best = -120;
    for (double t = fromMs; t < toMs; t += kWindowMs) best = std::max(best, at(t));
    return best;
  }
};

std::optional<Loudness> loudness(const std::string& path) {
  const auto format = engine::audio_detail::decodeFormat();
  auto job = engine::audio_detail::startDecode(path, format, true);
  if (!job) return std::nullopt;
  job->wait();
  if (!job->error().empty()) return std::nullopt;
  const auto& bytes = job->samples();
  const auto* s = reinterpret_cast<const int16_t*>(bytes.data());
  const size_t frames = bytes.size() / (2 * format.channels);
  const size_t window = static_cast<size_t>(format.freq * Loudness::kWindowMs / 1000);
  Loudness out;
  for (size_t a = 0; a + window <= frames; a += window) {
    double sum = 0;
    for (size_t f = a; f < a + window; ++f) {
      const double v = s[f * format.channels] / 32768.0;
      sum += v * v;
    }
    const double rms = std::sqrt(sum / window);
    out.db.push_back(rms > 0 ? 20 * std::log10(rms) : -120);
  }
  return out;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

}  // namespace

TEST(SentenceTimings, EveryNarrationHasTimingsThatAgreeWithItsSoundAndItsText) {
  auto book = parse(kTale + "book.xml");
  ASSERT_TRUE(book && book->first("book"));
  const auto scenes = narratedScenes(*book->first("book"));
  ASSERT_EQ(scenes.size(), 15u);
  engine::SimulatedMixer mixer([] { return 0.0; });  // holds the decoding device open
  int files = 0, gaps = 0;
  for (const auto& scene : scenes)
    for (const auto& lang : kLangs) {
      const std::string narration = kTale + "sound/" + lang + "/" + scene.speech;
      const std::string file = fabula::timingsFileFor(narration);
      SCOPED_TRACE(file);
      auto bytes = slurp(kAssets + file);
      ASSERT_TRUE(bytes) << "missing";
      auto timings = fabula::parseSentenceTimings(*bytes, file);
      ASSERT_TRUE(timings);
      ++files;
      EXPECT_EQ(timings->narration, scene.speech);

      // The length the scroll text paces itself by.
      auto sound = mixer.loadSound(kAssets + narration);
      ASSERT_TRUE(sound && sound->isLoaded());
      EXPECT_NEAR(timings->durationMs, sound->durationMs(), 60.0);
      mixer.dispose(sound);

      // Every sentence where the timings say, and no letter of the text left out.
      const std::string text = shownText(*scene.paragraph, lang);
      auto ranges = timings->byteRanges(text);
      ASSERT_TRUE(ranges) << "the sentences do not match the " << lang << " text";
      std::vector<bool> covered(text.size(), false);
      for (const auto& [from, to] : *ranges) {
        EXPECT_FALSE(isSpace(text[from]) || isSpace(text[to - 1])) << text.substr(from, to - from);
        for (size_t i = from; i < to; ++i) covered[i] = true;
      }
      for (size_t i = 0; i < text.size(); ++i) {
        const bool noBreakSpace =
            text.compare(i, 2, "\u00a0") == 0 || (i > 0 && text.compare(i - 1, 2, "\u00a0") == 0);
        EXPECT_TRUE(covered[i] || isSpace(text[i]) || noBreakSpace)
            << "character " << i << " of the text is in no sentence";
      }

      // Quiet between the sentences, voice inside each, near its start and near its end.
      auto loud = loudness(kAssets + narration);
      ASSERT_TRUE(loud) << "cannot decode " << narration;
      const auto& s = timings->sentences;
      for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE("sentence " + std::to_string(i + 1) + ": " + s[i].text);
        EXPECT_GT(loud->loudest(s[i].startMs, s[i].startMs + 250), -40) << "no voice at its start";
        EXPECT_GT(loud->loudest(s[i].endMs - 250, s[i].endMs), -40) << "no voice at its end";
        const double quietFrom = s[i].endMs + 40;
        const double quietTo = i + 1 < s.size() ? s[i + 1].startMs - 40 : loud->db.size() * 20.0;
        if (quietTo - quietFrom < 100) continue;
        ++gaps;
        EXPECT_LT(loud->loudest(quietFrom, quietTo), -50) << "voice in the pause after it";
      }
    }
  EXPECT_EQ(files, 75);
  EXPECT_GT(gaps, 300);
}

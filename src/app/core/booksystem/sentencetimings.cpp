// Reading sentence timing files and matching them to the text; see sentencetimings.h.
#include "app/core/booksystem/sentencetimings.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace fabula {
namespace {

// Turns a narration's JSON timing file into checked records and answers two questions from them:
// which sentence is being read at a moment, and which bytes of a text each sentence covers.
// loadSentenceTimings reads the file, and parseSentenceTimings accepts it whole or not at all, so
// the lookups can rely on sentences that are in order and never empty. The from and to counts are
// characters, not bytes; byteRanges converts them through a table of character starts.
constexpr const char* kTag = "[Sentence Timings] - ";

// A missing key, a value of another type and a negative number all come back as nothing, so
// callers test once.
std::optional<double> number(const nlohmann::json& j, const char* key) {
  const auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v) || v < 0) return std::nullopt;
  return v;
}

// Character counts are whole numbers well inside what a scene's text holds.
std::optional<size_t> index(const nlohmann::json& j, const char* key) {
  const auto v = number(j, key);
  if (!v || *v != std::floor(*v) || *v > 1e7) return std::nullopt;
  return static_cast<size_t>(*v);
}

// Byte offset of every character start in a UTF-8 text, and the text's size at the end.
std::vector<size_t> characterOffsets(const std::string& text) {
  std::vector<size_t> at;
  // Bytes of the form 10xxxxxx continue a character and are skipped: "aé" is three bytes and gives
  // 0, 1, 3.
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) at.push_back(i);
  at.push_back(text.size());
  return at;
}

}  // namespace

std::optional<size_t> SentenceTimings::sentenceAt(double ms) const {
  if (!std::isfinite(ms)) return std::nullopt;
  std::optional<size_t> found;
  // The last start at or before ms wins; stopping at the first later start needs the order the
  // parser enforces.
  for (size_t i = 0; i < sentences.size() && sentences[i].startMs <= ms; ++i) found = i;
  if (found && *found + 1 == sentences.size() && ms >= sentences.back().endMs) return std::nullopt;
  return found;
}

std::optional<std::vector<std::pair<size_t, size_t>>> SentenceTimings::byteRanges(
    const std::string& text) const {
  const std::vector<size_t> at = characterOffsets(text);
  std::vector<std::pair<size_t, size_t>> out;
  for (const auto& s : sentences) {
    // The table has one entry more than there are characters, so a sentence may end exactly at the
    // text's end. As from is below to, this check covers both lookups.
    if (s.to >= at.size()) return std::nullopt;
    const size_t from = at[s.from], to = at[s.to];
    if (text.compare(from, to - from, s.text) != 0) return std::nullopt;
    out.emplace_back(from, to);
  }
  return out;
}

std::optional<SentenceTimings> parseSentenceTimings(std::string_view json,
                                                    const std::string& where) {
  auto fail = [&](const std::string& why) -> std::optional<SentenceTimings> {
    engine::log(std::string(kTag) + "Error: " + where + ": " + why + "; no sentence is lit");
    return std::nullopt;
  };
  // With exceptions turned off, malformed JSON comes back as a discarded value instead of
  // throwing.
  const auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("not a JSON object");
  SentenceTimings t;
  if (auto n = doc.find("narration"); n != doc.end() && n->is_string()) t.narration = *n;
  const auto duration = number(doc, "durationMs");
  if (!duration || *duration <= 0) return fail("no durationMs");
  t.durationMs = *duration;
  const auto list = doc.find("sentences");
  if (list == doc.end() || !list->is_array() || list->empty()) return fail("no sentences");
  for (const auto& item : *list) {
    if (!item.is_object()) return fail("a sentence that is not an object");
    const auto start = number(item, "startMs"), end = number(item, "endMs");
    const auto from = index(item, "from"), to = index(item, "to");
    const auto text = item.find("text");
    if (!start || !end || !from || !to || text == item.end() || !text->is_string())
      return fail("sentence " + std::to_string(t.sentences.size() + 1) + " lacks a field");
    if (!(*start < *end) || *end > t.durationMs || !(*from < *to))
      return fail("sentence " + std::to_string(t.sentences.size() + 1) + " is empty or too long");
    // Touching is allowed: a sentence may start at the very ms or character where the one before
    // ended.
    if (!t.sentences.empty() &&
        (*start < t.sentences.back().endMs || *from < t.sentences.back().to))
      return fail("sentence " + std::to_string(t.sentences.size() + 1) + " is out of order");
    t.sentences.push_back({*start, *end, *from, *to, text->get<std::string>()});
  }
  return t;
}

std::string timingsFileFor(const std::string& narrationPath) {
  const size_t slash = narrationPath.find_last_of('/');
  const size_t dot = narrationPath.find_last_of('.');
  // A dot in a folder name is no extension: "a.b/scene1" becomes "a.b/scene1.json".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? narrationPath.substr(0, dot) : narrationPath) + ".json";
}

std::optional<SentenceTimings> loadSentenceTimings(engine::Folder folder, const std::string& path) {
  const std::string full = engine::folders().path(folder, path);
  const auto bytes = engine::readFile(full);
  if (!bytes) {
    engine::log(std::string(kTag) + "Error: no sentence timings " + full + "; no sentence is lit");
    return std::nullopt;
  }
  return parseSentenceTimings(*bytes, full);
}

}  // namespace fabula

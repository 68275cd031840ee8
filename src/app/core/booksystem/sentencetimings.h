// Sentence timings of a narration: for each sentence of a tale scene's text, when the voice
// says it and which characters of the text it is. The content ships one small JSON file
// beside each narration ("scene1.mp3" → "scene1.json"); the scroll text lights up the
// sentence being read and replays a tapped one with them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/folders.h"

namespace fabula {

struct SentenceTiming {
  double startMs = 0, endMs = 0;  // in the narration at its own speed
  size_t from = 0, to = 0;        // characters [from, to) of the scene's text as shown
  std::string text;               // those characters
};

struct SentenceTimings {
  std::string narration;  // the narration's file name
  double durationMs = 0;  // its length
  std::vector<SentenceTiming> sentences;

  // The sentence being read at a moment of the narration: each from its start until the next
  // one starts (the pause after it included), the last until its end; none before the first.
  std::optional<size_t> sentenceAt(double ms) const;
  // Each sentence as a range of bytes of `text` (UTF-8); nothing when the text does not hold
  // the sentences where the timings say (another language or another version of the text).
  std::optional<std::vector<std::pair<size_t, size_t>>> byteRanges(const std::string& text) const;
};

// The timing file's text read; nothing, after one line naming `where`, when it is not one:
// sentences in order, none overlapping another in time or in the text, inside the narration.
std::optional<SentenceTimings> parseSentenceTimings(std::string_view json,
                                                    const std::string& where);
// "sound/en/scene1.mp3" → "sound/en/scene1.json".
std::string timingsFileFor(const std::string& narrationPath);
// Reads and parses the file; one line when it is missing or not a timing file.
std::optional<SentenceTimings> loadSentenceTimings(engine::Folder folder, const std::string& path);

}  // namespace fabula

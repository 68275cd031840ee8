// Whole-sound decoding off the frame thread: MP3 files are decoded on a small pool of workers
// with the same library, settings and conversion SDL_mixer uses, so the samples are the same
// as a Mix_LoadWAV of the file; the caller gets a job at once and waits only when it needs it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine::audio_detail {

// The sample format sounds are converted to (the open mixer's).
struct PcmFormat {
  int freq = 44100;
  uint16_t format = 0;  // SDL audio format
  int channels = 2;
  double bytesPerMs() const;
};

class DecodeJob {
 public:
  // True once decoding has ended; never blocks.
  bool done() const;
  // Blocks until decoding has ended. Empty samples mean it failed; error() says why.
  void wait() const;
  // Only after wait().
  std::vector<uint8_t>& samples() { return samples_; }
  const std::string& error() const { return error_; }
  double durationMs() const { return bytes_ / format_.bytesPerMs(); }

 private:
  friend struct DecodeWork;
  friend std::shared_ptr<DecodeJob> startDecode(const std::string&, const PcmFormat&, bool, double);
  PcmFormat format_;
  bool keepSamples_ = true;
  std::vector<uint8_t> samples_;
  uint64_t bytes_ = 0;
  std::string error_;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  bool done_ = false;
};
using DecodeJobPtr = std::shared_ptr<DecodeJob>;

// Starts decoding when the file is an MP3 that can be read here exactly as SDL_mixer reads it.
// Its first frame is read at once, so a file that is no MP3 after all fails here, not later.
// Null: load the file the ordinary way (other formats, unusual tags, a failed first frame).
// keepSamples false keeps only the length (the simulated mixer).
// A tempo other than 1 time-stretches the decoded sound on the worker too (see timestretch.h).
DecodeJobPtr startDecode(const std::string& path, const PcmFormat& format, bool keepSamples,
                         double tempo = 1);

}  // namespace engine::audio_detail

// MP3 decoding on worker threads. SDL_mixer's own loader holds the audio device's lock for the
// whole decode, so its loads can only run one at a time and stall playback meanwhile. Here each
// file gets its own mpg123 handle and SDL audio stream, set up step for step as SDL_mixer's
// mpg123 reader does (same formats offered, same read size, same seek to the start, same
// conversion), which gives the same samples. Anything this does not mirror exactly (other
// formats, APE or Lyrics3 tags) is left to SDL_mixer.
#include "engine/audio/decoder.h"

#include <SDL.h>
#include <SDL_mixer.h>

#define MPG123_NO_LARGENAME 1
#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>

#include "engine/audio/timestretch.h"
#include "engine/core/folders.h"

namespace engine::audio_detail {

double PcmFormat::bytesPerMs() const {
  return freq * channels * (SDL_AUDIO_BITSIZE(format) / 8) / 1000.0;
}

bool DecodeJob::done() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return done_;
}

void DecodeJob::wait() const {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return done_; });
}

namespace {

// libmpg123 is already in the process (SDL_mixer links it); its functions are looked up by
// name so the engine needs no link flags of its own.
struct Mpg123 {
  bool ok = false;
  decltype(&::mpg123_init) init;
  decltype(&::mpg123_new) create;
  decltype(&::mpg123_delete) destroy;
  decltype(&::mpg123_close) close;
  decltype(&::mpg123_replace_reader_handle) replaceReader;
  decltype(&::mpg123_format_none) formatNone;
  decltype(&::mpg123_rates) rates;
  decltype(&::mpg123_format) format;
  decltype(&::mpg123_open_handle) openHandle;
  decltype(&::mpg123_getformat) getFormat;
  decltype(&::mpg123_seek) seek;
  decltype(&::mpg123_read) read;
};

const Mpg123& mpg123() {
  static const Mpg123 lib = [] {
    Mpg123 m;
    void* so = SDL_LoadObject("libmpg123.so.0");
    if (!so) return m;
    bool all = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(SDL_LoadFunction(so, name));
      all = all && fn;
    };
    get(m.init, "mpg123_init");
    get(m.create, "mpg123_new");
    get(m.destroy, "mpg123_delete");
    get(m.close, "mpg123_close");
    get(m.replaceReader, "mpg123_replace_reader_handle");
    get(m.formatNone, "mpg123_format_none");
    get(m.rates, "mpg123_rates");
    get(m.format, "mpg123_format");
    get(m.openHandle, "mpg123_open_handle");
    get(m.getFormat, "mpg123_getformat");
    get(m.seek, "mpg123_seek");
    get(m.read, "mpg123_read");
    m.ok = all && m.init() == MPG123_OK;
    return m;
  }();
  return lib;
}

int sdlFormat(int encoding) {
  switch (encoding) {
    case MPG123_ENC_SIGNED_8:
      return AUDIO_S8;
    case MPG123_ENC_UNSIGNED_8:
      return AUDIO_U8;
    case MPG123_ENC_SIGNED_16:
      return AUDIO_S16SYS;
    case MPG123_ENC_UNSIGNED_16:
      return AUDIO_U16SYS;
    case MPG123_ENC_SIGNED_32:
      return AUDIO_S32SYS;
    case MPG123_ENC_FLOAT_32:
      return AUDIO_F32SYS;
    default:
      return -1;
  }
}

// The part of the file mpg123 is shown: SDL_mixer cuts a trailing ID3v1 tag off the same way.
struct Window {
  std::string data;
  long start = 0, length = 0, pos = 0;
};

ssize_t readWindow(void* p, void* dst, size_t n) {
  auto* w = static_cast<Window*>(p);
  const size_t take = std::min(n, static_cast<size_t>(w->length - w->pos));
  std::memcpy(dst, w->data.data() + w->start + w->pos, take);
  w->pos += static_cast<long>(take);
  return static_cast<ssize_t>(take);
}

off_t seekWindow(void* p, off_t offset, int whence) {
  auto* w = static_cast<Window*>(p);
  if (whence == SEEK_CUR) offset += w->pos;
  if (whence == SEEK_END) offset += w->length;
  if (offset < 0) return -1;
  w->pos = static_cast<long>(std::min<off_t>(offset, w->length));
  return w->pos;
}

void keepWindow(void*) {}

bool contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

// SDL_mixer's test for an MP3, then the tags it would handle differently from mpg123 alone.
bool plainMp3(Window& w) {
  const std::string_view d(w.data);
  if (d.size() < 12) return false;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(d[i]); };
  const bool id3 = d.substr(0, 3) == "ID3";
  if (!id3 && !(b(0) == 0xFF && (b(1) & 0xE6) == 0xE2)) return false;
  if (id3) {
    const long len =
        10 + ((b(6) & 0x7F) << 21 | (b(7) & 0x7F) << 14 | (b(8) & 0x7F) << 7 | (b(9) & 0x7F)) +
        ((b(5) & 0x10) ? 10 : 0);
    if (len >= static_cast<long>(d.size())) return false;
  }
  const std::string_view tail = d.substr(d.size() - std::min<size_t>(d.size(), 512));
  if (contains(tail, "APETAGEX") || contains(tail, "LYRICS") || contains(tail, "Brava Software") ||
      contains(tail, "18273645"))
    return false;
  w.start = 0;
  w.length = static_cast<long>(d.size());
  if (w.length >= 128 && d.substr(d.size() - 128, 3) == "TAG") w.length -= 128;
  return w.length > 0;
}

// One file's decoder, from its first frame (read on the caller's thread) to its last.
struct Open {
  Window window;
  mpg123_handle* handle = nullptr;
  SDL_AudioStream* stream = nullptr;
  long rate = 0;
  ~Open() {
    if (handle) {
      mpg123().close(handle);
      mpg123().destroy(handle);
    }
    if (stream) SDL_FreeAudioStream(stream);
  }
};

bool openMp3(Open& o, const PcmFormat& f) {
  const Mpg123& m = mpg123();
  int rc = 0;
  o.handle = m.create(nullptr, &rc);
  if (!o.handle || rc != MPG123_OK) return false;
  if (m.replaceReader(o.handle, readWindow, seekWindow, keepWindow) != MPG123_OK) return false;
  if (m.formatNone(o.handle) != MPG123_OK) return false;
  const long* rates = nullptr;
  size_t count = 0;
  m.rates(&rates, &count);
  for (size_t i = 0; i < count; ++i)
    m.format(o.handle, rates[i], MPG123_MONO | MPG123_STEREO,
             MPG123_ENC_SIGNED_8 | MPG123_ENC_UNSIGNED_8 | MPG123_ENC_SIGNED_16 |
                 MPG123_ENC_UNSIGNED_16 | MPG123_ENC_SIGNED_32 | MPG123_ENC_FLOAT_32);
  if (m.openHandle(o.handle, &o.window) != MPG123_OK) return false;
  int channels = 0, encoding = 0;
  if (m.getFormat(o.handle, &o.rate, &channels, &encoding) != MPG123_OK) return false;
  const int from = sdlFormat(encoding);
  if (from < 0) return false;
  o.stream = SDL_NewAudioStream(static_cast<SDL_AudioFormat>(from), static_cast<Uint8>(channels),
                                static_cast<int>(o.rate), f.format, static_cast<Uint8>(f.channels),
                                f.freq);
  return o.stream != nullptr;
}

}  // namespace

struct DecodeWork {
  static void run(Open& o, DecodeJob& job) {
    const Mpg123& m = mpg123();
    const PcmFormat& f = job.format_;
    // SDL_mixer reads the mixer's buffer length in stereo 16-bit frames at a time; both mixers open
    // with 1024 frames and never let SDL change it. The resampler's output depends on it.
    std::vector<unsigned char> in(1024 * sizeof(Sint16) * 2);
    std::vector<uint8_t> out(4096);
    auto drain = [&] {
      for (int got;
           (got = SDL_AudioStreamGet(o.stream, out.data(), static_cast<int>(out.size()))) > 0;) {
        if (job.keepSamples_)
          job.samples_.insert(job.samples_.end(), out.begin(), out.begin() + got);
        job.bytes_ += static_cast<uint64_t>(got);
      }
    };
    m.seek(o.handle, 0, SEEK_SET);  // SDL_mixer starts with this and reads on even if it fails
    for (;;) {
      size_t amount = 0;
      const int rc = m.read(o.handle, in.data(), in.size(), &amount);
      if (rc == MPG123_OK || (rc == MPG123_DONE && amount > 0)) {
        if (SDL_AudioStreamPut(o.stream, in.data(), static_cast<int>(amount)) < 0) break;
      } else if (rc == MPG123_NEW_FORMAT) {
        // As SDL_mixer does: a new stream for the new format, without the old one's tail.
        long rate = 0;
        int channels = 0, encoding = 0;
        if (m.getFormat(o.handle, &rate, &channels, &encoding) != MPG123_OK) break;
        drain();
        SDL_FreeAudioStream(o.stream);
        o.stream = SDL_NewAudioStream(static_cast<SDL_AudioFormat>(sdlFormat(encoding)),
                                      static_cast<Uint8>(channels), static_cast<int>(rate),
                                      f.format, static_cast<Uint8>(f.channels), f.freq);
        if (!o.stream) break;
        continue;
      } else if (rc == MPG123_DONE) {
        SDL_AudioStreamFlush(o.stream);
        drain();
        break;
      } else {
        break;  // a read error ends the sound where it is, as in SDL_mixer
      }
      drain();
    }
    if (job.bytes_ == 0) job.error_ = "No audio data";
  }

  // Both mixers open 16-bit audio, the only format stretched; without samples only the
  // length changes.
  static void stretch(DecodeJob& job, double tempo) {
    const PcmFormat& f = job.format_;
    const size_t frameBytes = static_cast<size_t>(f.channels) * SDL_AUDIO_BITSIZE(f.format) / 8;
    if (clampTempo(tempo) == 1 || frameBytes == 0 || job.bytes_ == 0) return;
    if (!job.keepSamples_) {
      job.bytes_ = stretchedFrames(job.bytes_ / frameBytes, tempo) * frameBytes;
    } else if (f.format == AUDIO_S16SYS) {
      timeStretchBytes(job.samples_, f.channels, f.freq, tempo);
      job.bytes_ = job.samples_.size();
    }
  }
};

namespace {

// A few threads, started on first use; jobs run in the order they were started.
class Pool {
 public:
  void post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
    if (idle_ < queue_.size() && threads_.size() < threads())
      threads_.emplace_back([this] { loop(); });
    cv_.notify_one();
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
  }

 private:
  // Enough for the app's sounds to decode side by side, leaving a core for the frame thread.
  static size_t threads() {
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 3, 9) - 1;
  }
  void loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      --idle_;
      if (queue_.empty()) return;  // stopping with nothing left
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stop_ = false;
};

Pool& pool() {
  static Pool p;
  return p;
}

}  // namespace

DecodeJobPtr startDecode(const std::string& path, const PcmFormat& format, bool keepSamples,
                         double tempo) {
  if (!mpg123().ok) return nullptr;
  auto bytes = readFile(path);
  if (!bytes) return nullptr;
  auto open = std::make_shared<Open>();
  open->window.data = std::move(*bytes);
  if (!plainMp3(open->window) || !openMp3(*open, format)) return nullptr;
  auto job = std::make_shared<DecodeJob>();
  job->format_ = format;
  job->keepSamples_ = keepSamples;
  pool().post([open, job, tempo] {
    DecodeWork::run(*open, *job);
    if (job->error_.empty()) DecodeWork::stretch(*job, tempo);
    {
      std::lock_guard<std::mutex> lock(job->mutex_);
      job->done_ = true;
    }
    job->cv_.notify_all();
  });
  return job;
}

}  // namespace engine::audio_detail

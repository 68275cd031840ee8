// Particle emitters; see emitter.h. The simulation follows the particle editors' model:
// emission at maxParticles / lifespan per second, each particle's values drawn once at its
// birth (base ± variance) and moved linearly to their finish values over its life.
#include "engine/particles/emitter.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/imagefile.h"
#include "engine/render/internal/imagedecode.h"
#include "engine/render/internal/sdlrender.h"
#include "engine/render/renderer.h"
#include "engine/runtime/runtime.h"

namespace engine {
namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kParticleCap = 20000;  // a broken file must not take all memory
// Bounds that no editor's description needs to pass; beyond them a value only breaks things
// (a count or a life that never ends, particles flown out of float range). Sizes and
// distances in units, the screen being about 1000 across: a particle may cover a few screens.
constexpr double kMaxSize = 4000, kMaxDistance = 10000, kMaxSpeed = 10000, kMaxAccel = 100000;
// Life and duration are in seconds, as update() divides the frame's milliseconds by 1000. The
// limits hold for a base value and its variance separately, so a drawn life can reach 60 + 60 =
// 120 s.
constexpr double kMaxDegrees = 3600, kMaxLife = 60, kMaxDuration = 86400;

double rand11() { return random01() * 2 - 1; }
// An even spread around base: vary(2, 0.5) falls between 1.5 and 2.5. The sign of the variance
// changes nothing about the range, so negative variances are accepted when reading.
double vary(double base, double variance) { return base + variance * rand11(); }
float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// A missing key, a value of another type and a number that is not finite all give the fallback,
// without a note to the caller; only Reader reports keys, and only for range.
double num(const nlohmann::json& j, const char* key, double fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return std::isfinite(v) ? v : fallback;
}

std::string dirOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Gathers six bits per character and emits a byte as soon as eight are there. For "TWFu", T (19)
// and W (22) make 19 * 64 + 22 = 1238 in 12 bits; shifted right by the 4 left over, that is 77,
// the letter M. Bits left at the end that fill no byte are dropped.
std::string base64Decode(const std::string& in, bool& ok) {
  // Built once, on the first call; -1 marks characters outside the alphabet. The index goes
  // through unsigned char because a plain char may be negative.
  static const auto table = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(a[i])] = i;
    return t;
  }();
  std::string out;
  out.reserve(in.size() * 3 / 4);
  int bits = 0, value = 0;
  ok = true;
  for (unsigned char c : in) {
    // Padding ends the data: whatever follows the first = is ignored. Line breaks and blanks
    // inside the text are skipped, while any other foreign character fails the whole decode.
    if (c == '=') break;
    if (std::isspace(c)) continue;
    const int v = table[c];
    if (v < 0) {
      ok = false;
      return {};
    }
    value = value << 6 | v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(value >> bits & 255));
    }
  }
  return out;
}

// zlib is found at run time: the library is on every desktop, yet not needed to build.
struct ZStream {
  // Stands in for zlib's own z_stream, whose header is not included. The order and types of the
  // fields must match the library's exactly, because it reads and writes through this layout.
  const unsigned char* next_in;
  unsigned avail_in;
  unsigned long total_in;
  unsigned char* next_out;
  unsigned avail_out;
  unsigned long total_out;
  const char* msg;
  void* state;
  void* zalloc;
  void* zfree;
  void* opaque;
  int data_type;
  unsigned long adler;
  unsigned long reserved;
};

// Gzip or zlib data → bytes; nothing when zlib is missing or the data is broken.
std::optional<std::string> inflateAll(const std::string& in, std::string& why) {
  using InitFn = int (*)(ZStream*, int, const char*, int);
  using InflateFn = int (*)(ZStream*, int);
  using EndFn = int (*)(ZStream*);
  using VersionFn = const char* (*)();
  // Opened on the first call and kept for the life of the process; a failed attempt is remembered
  // too, so later calls fail at once without searching again.
  static void* lib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    why = "zlib is not available";
    return std::nullopt;
  }
  // The name ends in an underscore because inflateInit2 is only a macro in zlib's header; the
  // exported function also takes the version and the struct's size, with which zlib checks that
  // caller and library agree.
  auto init = reinterpret_cast<InitFn>(dlsym(lib, "inflateInit2_"));
  auto step = reinterpret_cast<InflateFn>(dlsym(lib, "inflate"));
  auto end = reinterpret_cast<EndFn>(dlsym(lib, "inflateEnd"));
  auto version = reinterpret_cast<VersionFn>(dlsym(lib, "zlibVersion"));
  if (!init || !step || !end || !version) {
    why = "zlib is not available";
    return std::nullopt;
  }
  // The zeroed struct matters: null zalloc and zfree make zlib use its own allocator, and the
  // input fields must hold defined values before init.
  ZStream z{};
  // 15 + 32: a gzip or a zlib header, whichever is there.
  if (init(&z, 15 + 32, version(), static_cast<int>(sizeof(ZStream))) != 0) {
    why = "zlib failed to start";
    return std::nullopt;
  }
  // The whole input is handed over at once and zlib advances next_in and avail_in itself, so in
  // must stay unchanged until the loop ends.
  z.next_in = reinterpret_cast<const unsigned char*>(in.data());
  z.avail_in = static_cast<unsigned>(in.size());
  std::string out;
  unsigned char buf[16384];
  int rc = 0;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = step(&z, 0);
    if (rc != 0 && rc != 1) break;  // Z_OK, Z_STREAM_END
    // zlib lowers avail_out by what it wrote, so the difference is the fill of this round: with
    // 384 left of 16384, 16000 bytes are appended.
    out.append(reinterpret_cast<char*>(buf), sizeof buf - z.avail_out);
    // Compressed data can grow enormously, so output past 64 MiB (67108864 bytes) ends the loop;
    // the -1 makes the check below refuse it.
    if (out.size() > (64u << 20)) {
      rc = -1;
      break;
    }
  } while (rc == 0 && (z.avail_in > 0 || z.avail_out == 0));
  // Frees zlib's inner state, and so comes before the result is judged: success and failure both
  // pass through here once init has worked.
  end(&z);
  // Only Z_STREAM_END counts as success. Input that is cut short runs out with rc still 0 and is
  // refused, rather than passing on half a picture.
  if (rc != 1) {
    why = "the embedded texture is not valid gzip data";
    return std::nullopt;
  }
  return out;
}

// Nothing, with the reason in why, when the data is not a picture.
TexturePtr embeddedTexture(const std::string& data, std::string& why) {
  // Three steps in a row: base64 to packed bytes, packed bytes to an image file in memory, image
  // file to pixels. A step runs only if the one before it worked, so why keeps the reason of the
  // first failure.
  bool ok = false;
  const std::string packed = base64Decode(data, ok);
  std::optional<std::string> bytes;
  if (!ok || packed.empty()) {
    why = "the embedded texture is not valid base64";
  } else {
    bytes = inflateAll(packed, why);
  }
  SDL_Surface* s = nullptr;
  if (bytes) s = decodeImageBytes(bytes->data(), bytes->size(), "the embedded texture", &why);
  return s ? textureFromSurface(s) : nullptr;
}
}  // namespace

namespace {
// The GL blend factors the editors offer.
bool isBlendFactor(double v) {
  static constexpr int kKnown[] = {0,     1,     0x300, 0x301,  0x302,  0x303,  0x304, 0x305,
                                   0x306, 0x307, 0x308, 0x8001, 0x8002, 0x8003, 0x8004};
  // Compared exactly as doubles: 770 (0x302) is accepted, 770.5 is not. Reader::blend() can
  // therefore cast an accepted value to int without losing anything.
  for (int k : kKnown)
    if (v == k) return true;
  return false;
}

// Reads keys into a config, bringing each value into its range and noting the keys that were out of
// it.
struct Reader {
  // Only a reference, so a Reader must not outlive the JSON it reads. outOfRange may be null;
  // values are then still brought into range, just not noted.
  const nlohmann::json& j;
  std::vector<std::string>* outOfRange;

  // A maxParticles of 50000 against the range 0 to 20000 comes back as 20000 with the key noted. A
  // missing key goes through the same check with its fallback.
  double get(const char* key, double fallback, double lo, double hi) const {
    const double v = num(j, key, fallback);
    if (v >= lo && v <= hi) return v;
    if (outOfRange) outOfRange->emplace_back(key);
    return std::clamp(v, lo, hi);
  }
  // For values that may have either sign, such as angles, speeds and variances: the range is the
  // same distance either side of zero.
  double spread(const char* key, double fallback, double max) const {
    return get(key, fallback, -max, max);
  }
  // Reads four keys built from the prefix, such as startColorRed to startColorAlpha. lo is 0 for a
  // colour and -1 for a variance, which may be negative.
  Color colour(const std::string& prefix, Color fallback, double lo) const {
    auto part = [&](const char* name, float f) {
      return static_cast<float>(get((prefix + name).c_str(), f, lo, 1));
    };
    return Color{part("Red", fallback.r), part("Green", fallback.g), part("Blue", fallback.b),
                 part("Alpha", fallback.a)};
  }
  // Factors are names rather than amounts, so there is no nearest value to clamp to: an unknown
  // one is noted and replaced by the fallback.
  int blend(const char* key, int fallback) const {
    const double v = num(j, key, fallback);
    if (isBlendFactor(v)) return static_cast<int>(v);
    if (outOfRange) outOfRange->emplace_back(key);
    return fallback;
  }
};
}  // namespace

namespace {
EmitterConfig configFromJson(const nlohmann::json& j, std::vector<std::string>* outOfRange) {
  using Type = EmitterConfig::Type;
  EmitterConfig c;
  // Anything but an object gives the default config. That includes the discarded value a failed
  // parse leaves, which fromJsonText() relies on.
  if (!j.is_object()) return c;
  const Reader r{j, outOfRange};
  c.type = num(j, "emitterType", 0) == 1 ? Type::Radial : Type::Gravity;
  // The cast cuts off a fraction, so 10.9 becomes 10. Zero is allowed and makes an emitter that
  // never emits.
  c.maxParticles = static_cast<int>(r.get("maxParticles", c.maxParticles, 0, kParticleCap));
  // update() takes any negative duration as endless, so -1 is enough as the lower bound.
  c.duration = r.get("duration", c.duration, -1, kMaxDuration);
  c.lifespan = r.get("particleLifespan", c.lifespan, 0, kMaxLife);
  c.lifespanVariance = r.spread("particleLifespanVariance", c.lifespanVariance, kMaxLife);
  c.angle = r.spread("angle", c.angle, kMaxDegrees);
  c.angleVariance = r.spread("angleVariance", c.angleVariance, kMaxDegrees);
  c.speed = r.spread("speed", c.speed, kMaxSpeed);
  c.speedVariance = r.spread("speedVariance", c.speedVariance, kMaxSpeed);
  c.gravityX = r.spread("gravityx", c.gravityX, kMaxAccel);
  c.gravityY = r.spread("gravityy", c.gravityY, kMaxAccel);
  c.radialAccel = r.spread("radialAcceleration", c.radialAccel, kMaxAccel);
  c.radialAccelVariance = r.spread("radialAccelVariance", c.radialAccelVariance, kMaxAccel);
  c.tangentialAccel = r.spread("tangentialAcceleration", c.tangentialAccel, kMaxAccel);
  c.tangentialAccelVariance =
      r.spread("tangentialAccelVariance", c.tangentialAccelVariance, kMaxAccel);
  c.sourceVarianceX = r.spread("sourcePositionVariancex", c.sourceVarianceX, kMaxDistance);
  c.sourceVarianceY = r.spread("sourcePositionVariancey", c.sourceVarianceY, kMaxDistance);
  c.maxRadius = r.spread("maxRadius", c.maxRadius, kMaxDistance);
  c.maxRadiusVariance = r.spread("maxRadiusVariance", c.maxRadiusVariance, kMaxDistance);
  c.minRadius = r.spread("minRadius", c.minRadius, kMaxDistance);
  c.minRadiusVariance = r.spread("minRadiusVariance", c.minRadiusVariance, kMaxDistance);
  c.rotatePerSecond = r.spread("rotatePerSecond", c.rotatePerSecond, kMaxDegrees);
  c.rotatePerSecondVariance =
      r.spread("rotatePerSecondVariance", c.rotatePerSecondVariance, kMaxDegrees);
  c.startSize = r.get("startParticleSize", c.startSize, 0, kMaxSize);
  c.startSizeVariance = r.spread("startParticleSizeVariance", c.startSizeVariance, kMaxSize);
  // −1 is the editors' "as at the start".
  c.finishSize = num(j, "finishParticleSize", c.finishSize) == -1
                     ? -1
                     : r.get("finishParticleSize", c.finishSize, 0, kMaxSize);
  c.finishSizeVariance = r.spread("finishParticleSizeVariance", c.finishSizeVariance, kMaxSize);
  c.rotationStart = r.spread("rotationStart", c.rotationStart, kMaxDegrees);
  c.rotationStartVariance = r.spread("rotationStartVariance", c.rotationStartVariance, kMaxDegrees);
  c.rotationEnd = r.spread("rotationEnd", c.rotationEnd, kMaxDegrees);
  c.rotationEndVariance = r.spread("rotationEndVariance", c.rotationEndVariance, kMaxDegrees);
  c.startColor = r.colour("startColor", c.startColor, 0);
  c.startColorVariance = r.colour("startColorVariance", c.startColorVariance, -1);
  c.finishColor = r.colour("finishColor", c.finishColor, 0);
  c.finishColorVariance = r.colour("finishColorVariance", c.finishColorVariance, -1);
  c.blendSource = r.blend("blendFuncSource", c.blendSource);
  c.blendDestination = r.blend("blendFuncDestination", c.blendDestination);
  if (auto it = j.find("textureFileName"); it != j.end() && it->is_string())
    c.textureFileName = it->get<std::string>();
  return c;
}
}  // namespace

// Parses without exceptions: text that is not JSON yields the default config and notes nothing in
// outOfRange.
EmitterConfig EmitterConfig::fromJsonText(const std::string& text,
                                          std::vector<std::string>* outOfRange) {
  return configFromJson(nlohmann::json::parse(text, nullptr, false), outOfRange);
}

// Only a destination factor of 1 selects Add; every other one gives Normal. blendSource has no say
// here.
BlendMode EmitterConfig::blendMode() const {
  return blendDestination == 1 ? BlendMode::Add : BlendMode::Normal;
}

std::shared_ptr<Emitter> Emitter::create(EmitterConfig config, TexturePtr texture) {
  std::shared_ptr<Emitter> e(new Emitter());
  e->config_ = std::move(config);
  e->texture_ = std::move(texture);
  e->setBlendMode(e->config_.blendMode());
  // Reserves room for at most 2048 particles up front; a larger emitter grows its storage only if
  // that many are really alive.
  e->particles_.reserve(static_cast<size_t>(std::min(e->config_.maxParticles, 2048)));
  // Must come last: start() works out the first emission from config_, and listen() needs
  // weak_from_this(), which is usable only once a shared_ptr owns the object.
  e->start();
  return e;
}

namespace {
std::shared_ptr<Emitter> emitterFromJson(const nlohmann::json& j, const std::string& baseDir,
                                         const std::string& what) {
  // Either key is enough to pass as an emitter. Beyond this check nothing here returns null: a
  // texture that cannot be had is logged, and the emitter is still created, though draw() then
  // shows nothing.
  if (!j.is_object() || (!j.contains("maxParticles") && !j.contains("emitterType"))) {
    log("Particles: not an emitter description: " + what);
    return nullptr;
  }
  // What is wrong with the description goes into one line.
  std::vector<std::string> problems;
  std::vector<std::string> outOfRange;
  EmitterConfig c = configFromJson(j, &outOfRange);
  if (!outOfRange.empty()) {
    std::string keys;
    for (const auto& k : outOfRange) keys += (keys.empty() ? "" : ", ") + k;
    problems.push_back("values out of range brought to the nearest sane one (" + keys + ")");
  }
  TexturePtr tex;
  const std::string file =
      c.textureFileName.empty() ? std::string() : joinPath(baseDir, c.textureFileName);
  auto data = j.find("textureImageData");
  // An empty string counts as no embedded picture, so it does not hide a missing file.
  const bool embedded = data != j.end() && data->is_string() && !data->get<std::string>().empty();
  // A file on disk wins over embedded data. If the file is missing, embedded data is used when
  // there is any; with neither, the load is tried all the same so that the missing file gets
  // reported.
  if (!file.empty() && (fileExists(file) || !embedded)) {
    tex = textures().load(file);  // one line of its own when missing
  } else if (embedded) {
    std::string why;
    tex = embeddedTexture(data->get<std::string>(), why);
    if (!tex) problems.push_back("cannot use its texture: " + why);
  } else {
    problems.push_back("no texture");
  }
  if (!problems.empty()) {
    std::string line = "Particles: " + what + ": ";
    for (size_t i = 0; i < problems.size(); ++i) line += (i ? "; " : "") + problems[i];
    log(line);
  }
  return Emitter::create(std::move(c), std::move(tex));
}
}  // namespace

// baseDir is where a textureFileName is looked up; what serves only to name the source in log
// lines.
std::shared_ptr<Emitter> Emitter::fromJsonText(const std::string& text, const std::string& baseDir,
                                               const std::string& what) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    log("Particles: emitter description is not valid JSON: " + what);
    return nullptr;
  }
  return emitterFromJson(j, baseDir, what);
}

std::shared_ptr<Emitter> Emitter::load(const std::string& jsonPath) {
  auto bytes = readFile(jsonPath);
  if (!bytes) {
    log("Particles: emitter description not found: " + jsonPath);
    return nullptr;
  }
  auto j = nlohmann::json::parse(*bytes, nullptr, false);
  if (j.is_discarded()) {
    log("Particles: emitter description is not valid JSON: " + jsonPath);
    return nullptr;
  }
  // The texture's name is taken relative to the folder of the description: for fx/fire.json it is
  // looked up in fx.
  return emitterFromJson(j, dirOf(jsonPath), jsonPath);
}

Emitter::~Emitter() { unlisten(); }

// Particles vanish at once here, unlike after stop(). Leaving the listener first means no further
// frame reaches a removed emitter, and listen() and start() refuse to bring it back.
void Emitter::onRemoved() {
  unlisten();
  emitting_ = false;
  particles_.clear();
}

void Emitter::listen() {
  // A frameListener_ of 0 means not registered. This check lets start() and every update() call
  // listen() freely without registering twice.
  if (frameListener_ || isRemoved()) return;
  // The listener holds only a weak reference, so the frame list does not keep the emitter alive.
  // The lock inside the callback keeps it alive until update() returns.
  std::weak_ptr<DisplayObject> weak = weak_from_this();
  frameListener_ = runtime().frameListeners().add(
      [weak](const FrameEvent& e) {
        if (auto o = weak.lock()) static_cast<Emitter*>(o.get())->update(e.deltaMs);
      },
      Lifetime(weak));
}

void Emitter::unlisten() {
  if (!frameListener_) return;
  runtime().frameListeners().remove(frameListener_);
  frameListener_ = 0;
}

// Also restarts a running emitter: the duration counts from zero again, while particles already in
// flight stay. The counter is preset to a full interval plus a hair because update() compares with
// a strict >. With 100 particles and a life of 2 s the interval is 0.02 s.
void Emitter::start() {
  if (isRemoved()) return;
  emitting_ = true;
  elapsed_ = 0;
  // The first particle leaves at once, not one emission interval later.
  emitCounter_ =
      config_.maxParticles > 0 ? std::max(0.0, config_.lifespan) / config_.maxParticles + 1e-9 : 0;
  listen();
}

// Ends emission only. Particles in flight live out their lives, and update() drops the frame
// listener after the last one.
void Emitter::stop() { emitting_ = false; }

// An origin of (100, 200) with an offset of (10, 30) lands at (110, 170): the offset's y is
// subtracted because the screen's y runs down.
Point Emitter::particlePosition(const Particle& p) const {
  // Editor space has y up.
  return {static_cast<float>(p.originX + p.x), static_cast<float>(p.originY - p.y)};
}

void Emitter::emitOne() {
  const EmitterConfig& c = config_;
  Particle p;
  p.life = std::max(0.0, vary(c.lifespan, c.lifespanVariance));
  // The emitter's position is copied at birth, so moving the emitter later shifts only where new
  // particles start.
  p.originX = x();
  p.originY = y();
  p.x = c.sourceVarianceX * rand11();
  p.y = c.sourceVarianceY * rand11();
  const double a = vary(c.angle, c.angleVariance) * kPi / 180;
  const double speed = vary(c.speed, c.speedVariance);
  p.vx = std::cos(a) * speed;
  p.vy = std::sin(a) * speed;
  p.radialAccel = vary(c.radialAccel, c.radialAccelVariance);
  p.tangentialAccel = vary(c.tangentialAccel, c.tangentialAccelVariance);
  if (c.type == EmitterConfig::Type::Radial) {
    p.angle = a;
    p.radius = vary(c.maxRadius, c.maxRadiusVariance);
    const double endRadius = vary(c.minRadius, c.minRadiusVariance);
    // The radius runs evenly from the maxRadius draw to the minRadius draw: from 100 to 20 over 2
    // s is -40 a second.
    p.radiusDelta = p.life > 0 ? (endRadius - p.radius) / p.life : 0;
    // Holds radians per second once converted, whatever its name says, to match p.angle, which is
    // in radians as well.
    p.degreesPerSecond = vary(c.rotatePerSecond, c.rotatePerSecondVariance) * kPi / 180;
    // Replaces the random source offset set above: a radial particle's place comes from angle and
    // radius alone.
    p.x = -std::cos(p.angle) * p.radius;
    p.y = -std::sin(p.angle) * p.radius;
  }
  // A particle born with no life gets rates of zero instead of a division by zero.
  const double inv = p.life > 0 ? 1 / p.life : 0;
  p.size = std::clamp(vary(c.startSize, c.startSizeVariance), 0.0, kMaxSize);
  // With -1 the end size is the drawn start size, so the size never changes and finishSizeVariance
  // plays no part.
  const double endSize = c.finishSize == -1
                             ? p.size
                             : std::clamp(vary(c.finishSize, c.finishSizeVariance), 0.0, kMaxSize);
  p.sizeDelta = (endSize - p.size) * inv;
  p.rotation = vary(c.rotationStart, c.rotationStartVariance);
  p.rotationDelta = (vary(c.rotationEnd, c.rotationEndVariance) - p.rotation) * inv;
  // Both end colours are clamped to 0 to 1 before the rates are taken, so the straight line
  // between them stays within range too.
  auto pick = [](const Color& base, const Color& var) {
    return Color{clamp01(vary(base.r, var.r)), clamp01(vary(base.g, var.g)),
                 clamp01(vary(base.b, var.b)), clamp01(vary(base.a, var.a))};
  };
  p.color = pick(c.startColor, c.startColorVariance);
  const Color end = pick(c.finishColor, c.finishColorVariance);
  p.colorDelta = Color{
      static_cast<float>((end.r - p.color.r) * inv), static_cast<float>((end.g - p.color.g) * inv),
      static_cast<float>((end.b - p.color.b) * inv), static_cast<float>((end.a - p.color.a) * inv)};
  particles_.push_back(p);
}

// Emits first, then ages and moves everything, so a particle born in this frame already advances
// by the full frame time. Finally it decides whether more frames are needed.
void Emitter::update(double dtMs) {
  if (dtMs <= 0 || isRemoved()) return;
  const double dt = dtMs / 1000;
  const EmitterConfig& c = config_;
  if (emitting_) {
    // A lifespan of 0 emits everything at once: a burst.
    const double every = c.maxParticles > 0 ? std::max(0.0, c.lifespan) / c.maxParticles : 0;
    emitCounter_ += dt;
    // With an interval of 0.02 s, a counter at 0.05 emits two particles and carries 0.01 over to
    // the next frame, so the rate does not depend on the frame rate. An interval of 0 fills up to
    // maxParticles at once.
    while (particles_.size() < static_cast<size_t>(c.maxParticles) &&
           (every <= 0 || emitCounter_ > every)) {
      emitOne();
      if (every > 0) emitCounter_ -= every;
    }
    // Time spent while full is thrown away; otherwise it would pile up and come out as a sudden
    // burst when places become free.
    if (every <= 0 || particles_.size() >= static_cast<size_t>(c.maxParticles)) emitCounter_ = 0;
    elapsed_ += dt;
    // Checked after emitting, so a duration of 0 still gives the particles of one update.
    if (c.duration >= 0 && elapsed_ >= c.duration) emitting_ = false;
  }
  const bool radial = c.type == EmitterConfig::Type::Radial;
  // live is where the next survivor is written. Survivors move down over the dead within the same
  // vector, which keeps their order and needs no second buffer.
  size_t live = 0;
  for (size_t i = 0; i < particles_.size(); ++i) {
    Particle& p = particles_[i];
    p.life -= dt;
    if (p.life <= 0) continue;
    if (radial) {
      p.angle += p.degreesPerSecond * dt;
      p.radius += p.radiusDelta * dt;
      p.x = -std::cos(p.angle) * p.radius;
      p.y = -std::sin(p.angle) * p.radius;
    } else {
      // The unit direction from the birth origin to the particle. Exactly at the origin there is
      // none, so it stays zero and only gravity acts.
      double rx = 0, ry = 0;
      const double len = std::hypot(p.x, p.y);
      if (len > 0) {
        rx = p.x / len;
        ry = p.y / len;
      }
      // The outward direction turned a quarter counterclockwise in y-up space: (1, 0) becomes (0,
      // 1).
      const double tx = -ry * p.tangentialAccel, ty = rx * p.tangentialAccel;
      // Velocity is updated before position, so this frame's acceleration already counts in this
      // frame's movement. A positive gravityY pulls up on screen, since y is flipped only in
      // particlePosition().
      p.vx += (rx * p.radialAccel + tx + c.gravityX) * dt;
      p.vy += (ry * p.radialAccel + ty + c.gravityY) * dt;
      p.x += p.vx * dt;
      p.y += p.vy * dt;
    }
    p.size = std::max(0.0, p.size + p.sizeDelta * dt);
    p.rotation += p.rotationDelta * dt;
    p.color.r += static_cast<float>(p.colorDelta.r * dt);
    p.color.g += static_cast<float>(p.colorDelta.g * dt);
    p.color.b += static_cast<float>(p.colorDelta.b * dt);
    p.color.a += static_cast<float>(p.colorDelta.a * dt);
    if (live != i) particles_[live] = p;
    ++live;
  }
  // Must be worked out before the resize, which makes both counts equal. It is also true when the
  // last particles have just died, so that they are cleared from the screen.
  const bool changed = live > 0 || particles_.size() != live;
  particles_.resize(live);
  if (changed) markDirty();
  if (!emitting_ && particles_.empty()) {
    unlisten();  // nothing left to move: idle frames cost nothing
  } else {
    listen();
  }
}

namespace {
struct ClipVertex {
  float x, y, u, v;
};

// Cuts a convex polygon (up to 4 corners in, up to 8 out) to a rectangle; the texture
// coordinates follow linearly, which is exact for the flat mapping of a particle's quad.
int clipToRect(std::array<ClipVertex, 8>& poly, int n, float x0, float y0, float x1, float y1) {
  // Walks the edges once against one side of the rectangle: corners inside are kept, and where an
  // edge crosses the side a new corner is put in. A cut adds at most one corner to a convex
  // polygon, so four cuts turn 4 corners into at most 8.
  auto cut = [&](auto inside, auto at) {
    std::array<ClipVertex, 8> out;
    int m = 0;
    for (int i = 0; i < n && m < 8; ++i) {
      const ClipVertex& a = poly[i];
      const ClipVertex& b = poly[(i + 1) % n];
      const bool ina = inside(a), inb = inside(b);
      if (ina) out[m++] = a;
      if (ina != inb && m < 8) {
        // The ends lie on different sides of the line, so the divisor is not zero. With x0 = -1,
        // a.x = -5 and b.x = 3, t is 4 / 8 = 0.5 and the new corner falls at x = -1.
        const float t = at(a, b);
        out[m++] = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.u + (b.u - a.u) * t,
                    a.v + (b.v - a.v) * t};
      }
    }
    poly = out;
    n = m;
  };
  cut([&](const ClipVertex& p) { return p.x >= x0; },
      [&](const ClipVertex& a, const ClipVertex& b) { return (x0 - a.x) / (b.x - a.x); });
  cut([&](const ClipVertex& p) { return p.x <= x1; },
      [&](const ClipVertex& a, const ClipVertex& b) { return (x1 - a.x) / (b.x - a.x); });
  cut([&](const ClipVertex& p) { return p.y >= y0; },
      [&](const ClipVertex& a, const ClipVertex& b) { return (y0 - a.y) / (b.y - a.y); });
  cut([&](const ClipVertex& p) { return p.y <= y1; },
      [&](const ClipVertex& a, const ClipVertex& b) { return (y1 - a.y) / (b.y - a.y); });
  // Comes back as 0 when nothing of the polygon lies inside.
  return n;
}

}  // namespace

Rect Emitter::drawBounds() const {
  bool any = false;
  Rect box;
  for (const Particle& p : particles_) {
    if (p.size <= 0) continue;
    const Point c = particlePosition(p);
    // A turned square reaches its half diagonal from the centre.
    const float h = static_cast<float>(p.size * 0.7072);
    // A square big enough for any rotation, so the particle's angle need not be looked at; 0.7072
    // is half the square root of 2, rounded up.
    const Rect b{c.x - h, c.y - h, c.x + h, c.y + h};
    if (any) {
      box.include(b);
    } else {
      box = b;
      any = true;
    }
  }
  if (!any) return {};
  // Particles are placed in the parent's coordinates.
  const Matrix back = localMatrix().inverted();
  const Point q[4] = {back.apply(box.xMin, box.yMin), back.apply(box.xMax, box.yMin),
                      back.apply(box.xMin, box.yMax), back.apply(box.xMax, box.yMax)};
  // All four corners are taken because the way back into local coordinates may turn the box, and
  // two opposite corners would then not span it.
  Rect out = Rect::at(q[0]);
  for (const Point& p : q) out.include(p);
  return out;
}

void Emitter::draw(Renderer& r, float parentAlpha) const {
  if (particles_.empty() || !texture_) return;
  // Particles live in the parent's coordinates, so a moved emitter does not drag them.
  const Matrix m = r.pixelMatrix(*this) * localMatrix().inverted();
  const float a = parentAlpha * alpha();
  const Color& tn = tint();
  // Kept between calls, one pair per thread, so that clearing them keeps their memory and a steady
  // effect need not allocate each frame.
  static thread_local std::vector<Vertex> verts;
  static thread_local std::vector<int> idx;
  verts.clear();
  idx.clear();
  const auto byte = colorByte;
  const int targetW = r.targetWidth(), targetH = r.targetHeight();
  // One pixel beyond the target on every side, which keeps the cut edges themselves out of view.
  const float clipX0 = -1, clipY0 = -1, clipX1 = targetW + 1.f, clipY1 = targetH + 1.f;
  for (const Particle& p : particles_) {
    const Rgba8 col{byte(p.color.r * tn.r), byte(p.color.g * tn.g), byte(p.color.b * tn.b),
                    byte(p.color.a * tn.a * a)};
    if (col.a == 0 || p.size <= 0) continue;
    const Point c = particlePosition(p);
    // The cosine and sine are already scaled by half the size. At rotation 0, cs is h and sn is 0,
    // so the corners are (-h, -h), (h, -h), (h, h), (-h, h), the same order as uv.
    const double h = p.size / 2, rad = p.rotation * kPi / 180;
    const double cs = std::cos(rad) * h, sn = std::sin(rad) * h;
    // Corners turned clockwise on screen by the particle's rotation.
    const double dx[4] = {-cs + sn, cs + sn, cs - sn, -cs - sn};
    const double dy[4] = {-sn - cs, sn - cs, sn + cs, -sn + cs};
    static constexpr Point uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::array<ClipVertex, 8> poly;
    bool within = true;
    for (int k = 0; k < 4; ++k) {
      const Point q = m.apply(static_cast<float>(c.x + dx[k]), static_cast<float>(c.y + dy[k]));
      poly[k] = {q.x, q.y, uv[k].x, uv[k].y};
      within = within && q.x >= clipX0 && q.x <= clipX1 && q.y >= clipY0 && q.y <= clipY1;
    }
    // The software renderer works on a buffer as large as each triangle: a particle far
    // larger than the screen is cut to the screen first so its drawing costs no more than it.
    const int n = within ? 4 : clipToRect(poly, 4, clipX0, clipY0, clipX1, clipY1);
    // Fewer than three corners enclose no area: the particle lies wholly outside the target.
    if (n < 3) continue;
    const int base = static_cast<int>(verts.size());
    for (int k = 0; k < n; ++k)
      verts.push_back({{poly[k].x, poly[k].y}, col, {poly[k].u, poly[k].v}});
    // A fan around the first corner: 4 corners give the triangles 0 1 2 and 0 2 3, and n corners
    // give n - 2. base shifts them to this particle's place in the shared vertex list.
    for (int k = 1; k + 1 < n; ++k) {
      idx.push_back(base);
      idx.push_back(base + k);
      idx.push_back(base + k + 1);
    }
  }
  if (verts.empty()) return;
  // All particles go out in one call, in the order of particles_, so the oldest come first in the
  // list.
  r.drawTriangles(texture_.get(), verts.data(), static_cast<int>(verts.size()), idx.data(),
                  static_cast<int>(idx.size()), blendMode());
}

}  // namespace engine

// Reading TexturePacker frame data; see imagesheet.h.
#include "engine/display/imagesheet.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/bounded.h"
#include "engine/core/folders.h"
#include "engine/core/log.h"

namespace engine {
namespace {
using Json = nlohmann::ordered_json;

std::string dirOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Frame data describes pictures of at most a few thousand pixels a side; far beyond that a
// number is damage, and no float or pixel index could hold it.
constexpr NumberRange kPixelRange{-1e5, 1e5};
constexpr NumberRange kScaleRange{1e-3, 1e3};
// The sheet being read, named in the line about a bad number.
thread_local std::string tReading;

bool number(const Json& obj, const char* key, float& out) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_number()) return false;
  auto v = bounded(it->get<double>(), kPixelRange, tReading, key);
  if (!v) return false;
  out = static_cast<float>(*v);
  return true;
}

// {"x","y","w","h"} (x/y optional for sizes); false when a needed field is missing.
bool rect(const Json& parent, const char* key, float& x, float& y, float& w, float& h,
          bool needXY) {
  auto it = parent.find(key);
  if (it == parent.end() || !it->is_object()) return false;
  x = y = 0;
  const bool xy = number(*it, "x", x) && number(*it, "y", y);
  return (xy || !needXY) && number(*it, "w", w) && number(*it, "h", h) && w >= 0 && h >= 0;
}

// meta.scale is a number in some packers' output and a text in others'.
float metaScale(const Json& meta) {
  auto it = meta.find("scale");
  if (it == meta.end()) return 1;
  double s = 1;
  if (it->is_number()) {
    s = it->get<double>();
  } else if (it->is_string()) {
    const std::string t = it->get<std::string>();
    char* end = nullptr;
    s = std::strtod(t.c_str(), &end);
    if (end == t.c_str()) s = 0;
  }
  if (!(s > 0)) return 1;  // a packer's "no scale"
  return static_cast<float>(bounded(s, kScaleRange, tReading, "meta.scale").value_or(1));
}

// One frame's record; `sx`, `sy` turn frame-data pixels into texture pixels, `unit` turns
// them into content units.
SheetFrame readFrame(const std::string& name, const Json& f, float sx, float sy, float unit,
                     float texW, float texH) {
  SheetFrame out;
  out.name = name;
  float x, y, w, h;
  if (!f.is_object() || !rect(f, "frame", x, y, w, h, true) || w <= 0 || h <= 0) return out;
  auto rot = f.find("rotated");
  out.rotated = rot != f.end() && rot->is_boolean() && rot->get<bool>();
  // A rotated frame keeps its unrotated size in "frame"; the picture holds it as h × w.
  const float regionW = out.rotated ? h : w, regionH = out.rotated ? w : h;
  out.rx = x * sx;
  out.ry = y * sy;
  out.rw = regionW * sx;
  out.rh = regionH * sy;
  float ox = 0, oy = 0, tw = w, th = h, srcW = w, srcH = h, dummyX, dummyY;
  if (!rect(f, "spriteSourceSize", ox, oy, tw, th, true)) {
    ox = oy = 0;
    tw = w;
    th = h;
  }
  if (!rect(f, "sourceSize", dummyX, dummyY, srcW, srcH, false) || srcW <= 0 || srcH <= 0) {
    srcW = ox + w;
    srcH = oy + h;
  }
  out.sourceW = srcW / unit;
  out.sourceH = srcH / unit;
  out.trimX = ox / unit;
  out.trimY = oy / unit;
  out.trimW = w / unit;
  out.trimH = h / unit;
  // Regions outside the picture would sample nothing sensible.
  const float slack = 0.5f;
  out.valid = texW <= 0 || (out.rx >= -slack && out.ry >= -slack &&
                            out.rx + out.rw <= texW + slack && out.ry + out.rh <= texH + slack);
  return out;
}
}  // namespace

struct SheetReader {
  static std::shared_ptr<ImageSheet> read(const Json& data, const std::string& imagePath,
                                          const std::string& what);
};

std::shared_ptr<ImageSheet> ImageSheet::fromJsonText(const std::string& text,
                                                     const std::string& imagePath,
                                                     const std::string& what) {
  // Parsed keeping the file's order, so a hash's frames come as written.
  return SheetReader::read(Json::parse(text, nullptr, false), imagePath, what);
}

std::shared_ptr<ImageSheet> SheetReader::read(const Json& data, const std::string& imagePath,
                                              const std::string& what) {
  auto frames = data.is_object() ? data.find("frames") : data.end();
  if (!data.is_object() || frames == data.end() || !(frames->is_array() || frames->is_object())) {
    log("Sprites: no frames in the sheet's " + what);
    return nullptr;
  }
  std::shared_ptr<ImageSheet> sheet(new ImageSheet());
  tReading = what;
  static const Json kEmpty = Json::object();
  auto metaIt = data.find("meta");
  const Json& meta = metaIt != data.end() && metaIt->is_object() ? *metaIt : kEmpty;
  sheet->scale_ = metaScale(meta);
  if (auto rel = meta.find("related_multi_packs"); rel != meta.end() && rel->is_array()) {
    for (const auto& r : *rel)
      if (r.is_string()) sheet->related_.push_back(r.get<std::string>());
  }
  if (!imagePath.empty()) sheet->texture_ = textures().load(imagePath);

  // Frame-data pixels → texture pixels: the picture may be the "@2x" file of the one the
  // data describes; meta.size tells, else the texture's density does.
  float sx = 1, sy = 1, texW = 0, texH = 0;
  if (const auto& t = sheet->texture_) {
    texW = static_cast<float>(t->pixelWidth());
    texH = static_cast<float>(t->pixelHeight());
    float mw = 0, mh = 0, mx, my;
    if (rect(meta, "size", mx, my, mw, mh, false) && mw > 0 && mh > 0) {
      sx = texW / mw;
      sy = texH / mh;
    } else {
      sx = sy = t->density();
    }
  }
  int bad = 0;
  auto add = [&](const std::string& name, const Json& f) {
    sheet->frames_.push_back(readFrame(name, f, sx, sy, sheet->scale_, texW, texH));
    if (!sheet->frames_.back().valid) ++bad;
  };
  if (frames->is_array()) {
    for (const auto& f : *frames) {
      auto n = f.is_object() ? f.find("filename") : f.end();
      add(n != f.end() && n->is_string() ? n->get<std::string>() : std::string(), f);
    }
  } else {
    for (const auto& [name, f] : frames->items()) add(name, f);
  }
  if (bad > 0)
    log("Sprites: " + std::to_string(bad) + " of " + std::to_string(sheet->frames_.size()) +
        " frames unusable in the sheet's " + what);
  if (auto anims = data.find("animations"); anims != data.end() && anims->is_object()) {
    for (const auto& [name, list] : anims->items()) {
      std::vector<std::string> names;
      if (list.is_array())
        for (const auto& n : list)
          if (n.is_string()) names.push_back(n.get<std::string>());
      sheet->animations_.emplace_back(name, std::move(names));
    }
  }
  return sheet;
}

std::shared_ptr<ImageSheet> ImageSheet::load(const std::string& jsonPath,
                                             const std::string& imagePath) {
  auto bytes = readFile(jsonPath);
  if (!bytes) {
    log("Sprites: sheet frame data not found: " + jsonPath);
    return nullptr;
  }
  Json data = Json::parse(*bytes, nullptr, false);
  if (data.is_discarded()) {
    log("Sprites: sheet frame data is not valid JSON: " + jsonPath);
    return nullptr;
  }
  std::string image = imagePath;
  if (image.empty()) {
    auto meta = data.is_object() ? data.find("meta") : data.end();
    if (meta != data.end() && meta->is_object()) {
      auto im = meta->find("image");
      if (im != meta->end() && im->is_string())
        image = joinPath(dirOf(jsonPath), im->get<std::string>());
    }
    if (image.empty()) {
      log("Sprites: sheet frame data names no picture: " + jsonPath);
      return nullptr;
    }
  }
  return SheetReader::read(data, image, jsonPath);
}

std::vector<std::shared_ptr<ImageSheet>> ImageSheet::loadMultiPack(const std::string& jsonPath) {
  std::vector<std::shared_ptr<ImageSheet>> out;
  auto first = load(jsonPath);
  if (!first) return out;
  std::unordered_set<std::string> seen{jsonPath};
  out.push_back(first);
  // Packs name each other; follow every name once.
  for (size_t i = 0; i < out.size(); ++i) {
    for (const auto& rel : out[i]->relatedPacks()) {
      const std::string path = joinPath(dirOf(jsonPath), rel);
      if (!seen.insert(path).second) continue;
      if (auto s = load(path)) out.push_back(s);
    }
  }
  return out;
}

const SheetFrame* ImageSheet::frame(int index) const {
  if (index < 1 || index > static_cast<int>(frames_.size())) return nullptr;
  return &frames_[index - 1];
}

int ImageSheet::frameIndex(const std::string& name) const {
  for (size_t i = 0; i < frames_.size(); ++i)
    if (frames_[i].name == name) return static_cast<int>(i) + 1;
  return 0;
}

std::vector<std::string> ImageSheet::animation(const std::string& name) const {
  for (const auto& [n, list] : animations_)
    if (n == name) return list;
  return {};
}

}  // namespace engine

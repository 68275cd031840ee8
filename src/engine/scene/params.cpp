// Scene parameters: typed reads over an open record of named values.
#include "engine/scene/params.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace engine {

// If a name appears twice, the later value wins.
SceneParams::SceneParams(std::initializer_list<std::pair<const std::string, std::any>> values) {
  for (const auto& [k, v] : values) values_[k] = normalise(v);
}

// A null char pointer becomes empty text, since building a std::string from null is undefined.
// Other types pass through unchanged.
std::any SceneParams::normalise(std::any v) {
  // Literals arrive as char pointers; keep the text itself, not a pointer into it.
  if (auto* s = std::any_cast<const char*>(&v)) return std::string(*s ? *s : "");
  if (auto* s = std::any_cast<char*>(&v)) return std::string(*s ? *s : "");
  return v;
}

const std::any* SceneParams::find(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

// any_cast matches the exact type without converting, hence a test for each type; a type not
// tested here counts as no number. A bool reads as 1 or 0.
std::optional<double> SceneParams::asNumber(const std::any& a) {
  if (auto* v = std::any_cast<int>(&a)) return *v;
  if (auto* v = std::any_cast<double>(&a)) return *v;
  if (auto* v = std::any_cast<float>(&a)) return *v;
  if (auto* v = std::any_cast<long>(&a)) return static_cast<double>(*v);
  if (auto* v = std::any_cast<long long>(&a)) return static_cast<double>(*v);
  if (auto* v = std::any_cast<unsigned>(&a)) return *v;
  if (auto* v = std::any_cast<unsigned long>(&a)) return static_cast<double>(*v);
  if (auto* v = std::any_cast<unsigned long long>(&a)) return static_cast<double>(*v);
  if (auto* v = std::any_cast<short>(&a)) return *v;
  if (auto* v = std::any_cast<bool>(&a)) return *v ? 1 : 0;
  return std::nullopt;
}

// Whole numbers lose their decimal point: 3.0 gives "3", 2.5 gives "2.5" and true gives "1". A
// value that is neither text nor number gives the empty string.
std::string SceneParams::text(const std::string& key) const {
  const std::any* a = find(key);
  if (!a) return {};
  if (auto* s = std::any_cast<std::string>(a)) return *s;
  if (auto n = asNumber(*a)) {
    char buf[64];
    // The limit keeps the cast within long long and sends infinities to %g.
    if (std::floor(*n) == *n && std::fabs(*n) < 1e15)
      std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(*n));
    else
      std::snprintf(buf, sizeof buf, "%g", *n);
    return buf;
  }
  return {};
}

// True means the function really ran; a value of another type or an empty function gives false.
bool SceneParams::call(const std::string& key) const {
  const std::any* a = find(key);
  if (!a) return false;
  auto* f = std::any_cast<std::function<void()>>(a);
  if (!f || !*f) return false;
  auto copy = *f;  // the call may replace the record
  copy();
  return true;
}

}  // namespace engine

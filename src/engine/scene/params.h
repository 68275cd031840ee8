// The open record of values passed with a scene change (puzzle id, rows, a handler...).
// Values of any type are kept by name; numbers convert between the usual types on reading,
// and text given as a literal is kept as std::string.
#pragma once

#include <any>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

class SceneParams {
 public:
  SceneParams() = default;
  SceneParams(std::initializer_list<std::pair<const std::string, std::any>> values);

  // Text literals are kept as std::string, other callables with no arguments as
  // std::function<void()> (so that call() finds them).
  template <class T>
  void set(const std::string& key, T value) {
    if constexpr (std::is_convertible_v<T, const char*>)
      values_[key] = std::string(value);
    else if constexpr (std::is_invocable_v<T> && !std::is_same_v<T, std::function<void()>>)
      values_[key] = std::function<void()>(std::move(value));
    else
      values_[key] = std::move(value);
  }
  void setAny(const std::string& key, std::any value) {
    values_[key] = normalise(std::move(value));
  }

  bool has(const std::string& key) const { return values_.count(key) != 0; }
  void erase(const std::string& key) { values_.erase(key); }
  bool empty() const { return values_.empty(); }
  const std::any* find(const std::string& key) const;

  // The value as T, or nothing when absent or of another type. Arithmetic T accepts any
  // stored number (int, double, float, long, bool...); std::string accepts stored text.
  template <class T>
  std::optional<T> get(const std::string& key) const {
    const std::any* a = find(key);
    if (!a) return std::nullopt;
    if (auto* v = std::any_cast<T>(a)) return *v;
    if constexpr (std::is_arithmetic_v<T>) {
      if (auto n = asNumber(*a)) return static_cast<T>(*n);
    }
    return std::nullopt;
  }
  template <class T>
  T get(const std::string& key, T fallback) const {
    auto v = get<T>(key);
    return v ? *v : std::move(fallback);
  }
  // Text given as a literal: get("message", "") reads a std::string.
  std::string get(const std::string& key, const char* fallback) const {
    return get<std::string>(key, std::string(fallback));
  }
  // Either a number or a text, as text ("3", "custom"); empty when absent.
  std::string text(const std::string& key) const;

  // Calls a stored std::function<void()> (e.g. "handler", "listener"); false when absent.
  bool call(const std::string& key) const;

  const std::map<std::string, std::any>& values() const { return values_; }

 private:
  static std::any normalise(std::any v);
  static std::optional<double> asNumber(const std::any& a);
  std::map<std::string, std::any> values_;
};

}  // namespace engine

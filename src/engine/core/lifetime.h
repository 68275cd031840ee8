// A weak link from a callback (timer, per-frame listener, tween) to what it belongs to:
// a display object, a scene or any shared object. Once the owner is gone, or an owner that can
// be removed (a display object taken out of the tree: it answers isRemoved()) has been
// removed, the callback is dropped without running.
// A scene usually hands its view and a shared object itself (weak_from_this); anything else,
// or an owner whose callbacks must end before it is destroyed, keeps a LifetimeToken.
#pragma once

#include <memory>

namespace engine {

class Lifetime {
 public:
  // Unbound: always alive.
  Lifetime() = default;
  template <class T>
  Lifetime(const std::shared_ptr<T>& p) {  // NOLINT: implicit on purpose
    bind(std::weak_ptr<T>(p));
  }
  template <class T>
  Lifetime(const std::weak_ptr<T>& p) {  // NOLINT: implicit on purpose
    bind(p);
  }

  bool bound() const { return bound_; }
  // False once the owner expired or, for an owner that can be removed, once it was removed.
  bool alive() const {
    if (!bound_) return true;
    if (!removed_) return !any_.expired();
    const auto o = any_.lock();
    return o && !removed_(o.get());
  }

 private:
  template <class T>
  void bind(const std::weak_ptr<T>& p) {
    bound_ = true;
    any_ = p;
    // Known here by what it answers, so this sits below the display objects it watches.
    if constexpr (requires(const T& t) { t.isRemoved(); })
      removed_ = [](const void* o) { return static_cast<const T*>(o)->isRemoved(); };
  }

  bool bound_ = false;
  std::weak_ptr<const void> any_;
  bool (*removed_)(const void*) = nullptr;
};

// The owner side, for an object that no shared pointer holds (a manager, a screen's part):
// it keeps a token as a member and hands its callbacks token.lifetime(). Destroying the
// owner, or end(), drops every callback handed out so far; renew() starts a fresh lifetime
// after end(). A copy is an owner of its own.
class LifetimeToken {
 public:
  LifetimeToken() = default;
  LifetimeToken(const LifetimeToken&) {}
  LifetimeToken& operator=(const LifetimeToken&) { return *this; }

  Lifetime lifetime() const { return Lifetime(token_); }
  // The same link for services that take a weak pointer (network answers).
  std::weak_ptr<const void> weak() const { return token_; }
  void end() { token_.reset(); }
  void renew() { token_ = std::make_shared<char>(); }

 private:
  std::shared_ptr<char> token_ = std::make_shared<char>();
};

}  // namespace engine

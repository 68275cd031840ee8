// A screen as the scene manager sees it: a view group, created once per visit and
// answering create, show and hide (each show and hide in a will and a did phase) and destroy.
// What a screen shows and does is its own business.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/display/object.h"
#include "engine/scene/params.h"

namespace engine {

enum class Phase { Will, Did };

class SceneManager;

class Scene {
 public:
  virtual ~Scene() = default;

  // Created by the manager before create(); removed from the stage when the scene goes.
  GroupPtr view;

  const std::string& sceneName() const { return name_; }
  bool isOverlay() const { return overlay_; }

  // Build the view. Called once per visit, before the first show.
  virtual void create(const SceneParams& params) {}
  // Will: about to come on screen (still invisible or fading); Did: fully on screen.
  virtual void show(Phase phase, const SceneParams& params) {}
  // Will: about to leave; Did: off screen.
  virtual void hide(Phase phase) {}
  // Release everything; the view is removed right after.
  virtual void destroy() {}

 private:
  friend class SceneManager;
  std::string name_;
  bool overlay_ = false;
  uint64_t created_ = 0;  // creation order, for tearing down the newest first
};

using ScenePtr = std::shared_ptr<Scene>;

}  // namespace engine

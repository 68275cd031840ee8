// Alerts drawn by the engine in its system layer, above every scene and overlay: a dimmed
// backdrop that swallows touches, a rounded panel with the title, the wrapped message and one
// push button per label. One alert shows at a time; later ones wait in order. Answers reach
// the caller at the next frame's pump, never from inside the touch or key that chose them.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/object.h"
#include "engine/system/alerts.h"

namespace engine {

class PushButton;

struct AlertStyle {
  // Empty: the system font. The title font is the content's bold face.
  std::string font{}, titleFont = "Bariol-Bold";
  float titleSize = 38, messageSize = 30, buttonSize = 32;
  Color backdrop{0.05f, 0.07f, 0.15f, 0.55f};
  Color panel{1, 1, 1, 1};
  Color title{0.13f, 0.15f, 0.27f, 1};
  Color message{0.30f, 0.33f, 0.45f, 1};
  Color button{0.16f, 0.50f, 0.93f, 1}, buttonPressed{0.10f, 0.36f, 0.72f, 1};
  Color buttonLabel{1, 1, 1, 1};
};

class AlertView final : public Alerts {
 public:
  explicit AlertView(AlertStyle style = {});
  ~AlertView() override;
  AlertView(const AlertView&) = delete;
  AlertView& operator=(const AlertView&) = delete;

  // Prints the alert as one console line and shows it, or queues it behind the one shown.
  // Without labels it offers one "OK", which answers 0. The alert takes the keyboard from a
  // text field being edited.
  void show(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons,
            std::function<void(int button)> onAnswer) override;
  // Delivers the answers chosen since the last pump; follows the runtime and the display
  // configuration (a new stage, a resized window).
  void pump() override;

  bool isShowing() const { return view_ != nullptr; }
  // Alerts waiting behind the one on screen.
  size_t waiting() const { return queue_.empty() ? 0 : queue_.size() - 1; }
  // The alert on screen (null when none): the backdrop and the panel.
  GroupPtr view() const { return view_; }
  // The panel's box in content coordinates, and the buttons on screen in label order.
  Rect panelBounds() const;
  const std::vector<std::shared_ptr<PushButton>>& buttons() const { return buttons_; }
  // Answers the alert on screen with `button` (0: went without one) and removes it.
  bool answer(int button);

 private:
  struct Request {
    std::string title, message;
    std::vector<std::string> buttons;
    std::function<void(int)> onAnswer;
  };
  void present(bool animate);
  void build();
  bool onKey(const std::string& key);
  void releaseKeys();

  AlertStyle style_;
  std::deque<Request> queue_;  // the front one is on screen while view_ is set
  std::vector<std::pair<std::function<void(int)>, int>> answers_;
  GroupPtr view_, panel_;
  std::vector<GroupPtr> leaving_;  // answered, out of sight, removed at the next pump
  std::vector<std::shared_ptr<PushButton>> buttons_;
  std::weak_ptr<Group> layer_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // the key guard's weak link to us
  float builtScale_ = 0, builtX_ = 0, builtY_ = 0, builtW_ = 0, builtH_ = 0;
  bool guarding_ = false;
};

}  // namespace engine

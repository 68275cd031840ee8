// Alerts: a title, a message and buttons, answered later through a callback, so the frame
// loop never blocks. The display layer draws them; until it installs its own, a stand-in
// prints the alert as one line and answers with the first button on the next frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Alerts {
 public:
  virtual ~Alerts() = default;
  // onAnswer gets the chosen button, counted from 1, or 0 when the alert went without one.
  virtual void show(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons,
                    std::function<void(int button)> onAnswer) = 0;
  // Once per frame on the frame thread.
  virtual void pump() {}
};

// Prints "[alert] title: message [button] [button]" and answers the first button (0 when
// there are none) at the next pump.
class LoggedAlerts final : public Alerts {
 public:
  void show(const std::string& title, const std::string& message,
            const std::vector<std::string>& buttons,
            std::function<void(int button)> onAnswer) override;
  void pump() override;

 private:
  std::vector<std::pair<std::function<void(int)>, int>> waiting_;
};

Alerts& alerts();
void setAlerts(std::shared_ptr<Alerts> a);

}  // namespace engine

// The alert accessor and the console stand-in.
#include "engine/system/alerts.h"

#include "engine/core/log.h"

namespace engine {
namespace {
std::shared_ptr<Alerts>& current() {
  static std::shared_ptr<Alerts> a;
  return a;
}
}  // namespace

void LoggedAlerts::show(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons,
                        std::function<void(int)> onAnswer) {
  std::string line = "[alert] " + title + ": " + message;
  for (const auto& b : buttons) line += " [" + b + "]";
  for (auto& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  log(line);
  waiting_.emplace_back(std::move(onAnswer), buttons.empty() ? 0 : 1);
}

void LoggedAlerts::pump() {
  auto ready = std::move(waiting_);
  waiting_.clear();  // alerts shown by these callbacks answer on the next frame
  for (auto& [cb, button] : ready)
    if (cb) cb(button);
}

Alerts& alerts() {
  auto& a = current();
  if (!a) a = std::make_shared<LoggedAlerts>();
  return *a;
}

void setAlerts(std::shared_ptr<Alerts> a) { current() = std::move(a); }

}  // namespace engine

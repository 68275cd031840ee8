// The engine-drawn alert; see alertview.h. Sizes are content units, chosen so that the text
// reads at arm's length on a phone and every button is an easy target for a small finger.
#include "engine/widget/alertview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/display/image.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/tween/tween.h"
#include "engine/widget/button.h"
#include "engine/widget/textfield.h"

namespace engine {
namespace {
constexpr float kMaxPanelWidth = 620, kScreenMargin = 48, kPadding = 44;
constexpr float kPanelRadius = 30, kButtonRadius = 24;
constexpr float kButtonHeight = 96, kButtonGap = 20, kLabelPadding = 28;
constexpr float kTitleGap = 18, kButtonsGap = 40;
constexpr double kFadeMs = 160, kScaleMs = 240;

// Takes every touch and tap wherever it lands: nothing below the alert hears them.
class Catcher final : public DisplayObject {
 public:
  static std::shared_ptr<Catcher> create() { return std::shared_ptr<Catcher>(new Catcher()); }
  float width() const override { return 0; }
  float height() const override { return 0; }
  bool containsContentPoint(float, float) const override { return true; }
  void draw(Renderer&, float) const override {}

 private:
  Catcher() {
    name = "alert backdrop";
    setTouchHandler([](const TouchEvent&) { return true; });
    setTapHandler([](const TouchEvent&) { return true; });
  }
};

uint8_t byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); }

// A filled rounded box at device resolution with smooth edges, for the panel and buttons.
TexturePtr roundedBox(float w, float h, float radius, Color c) {
  const float s = std::max(1.f, textures().pixelScale());
  const int pw = std::max(1, static_cast<int>(std::lround(w * s)));
  const int ph = std::max(1, static_cast<int>(std::lround(h * s)));
  const float r = std::min(radius * s, std::min(pw, ph) / 2.f);
  std::vector<uint8_t> px(static_cast<size_t>(pw) * ph * 4);
  const uint8_t rgba[4] = {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
  for (size_t i = 0; i < px.size(); i += 4) std::copy(rgba, rgba + 4, &px[i]);
  // Only the four corner squares are anything but solid.
  const int k = std::min({static_cast<int>(std::ceil(r)), pw, ph});
  for (int y = 0; y < k; ++y) {
    for (int x = 0; x < k; ++x) {
      const float d = std::hypot(r - (x + 0.5f), r - (y + 0.5f));
      const bool inCurve = x + 0.5f < r && y + 0.5f < r;
      const uint8_t a = inCurve ? byte(c.a * std::clamp(r - d + 0.5f, 0.f, 1.f)) : rgba[3];
      for (const auto& [cx, cy] :
           {std::pair{x, y}, {pw - 1 - x, y}, {x, ph - 1 - y}, {pw - 1 - x, ph - 1 - y}})
        px[(static_cast<size_t>(cy) * pw + cx) * 4 + 3] = a;
    }
  }
  return Texture::fromPixels(pw, ph, px.data(), s);
}

TextPtr label(const std::string& text, const std::string& font, float size, float wrap,
              Color color) {
  auto t = Text::create(text, font, size, wrap, TextAlign::Center);
  t->setColor(color);
  t->setHitTestable(false);
  return t;
}

// The whole lines of `t` that fit in `room`, the last one ending in an ellipsis.
TextPtr cutToFit(const Text& t, float room, Color color) {
  const auto& lines = t.lines();
  const float lineH = lines.empty() ? t.height() : t.height() / lines.size();
  const size_t keep = std::max<size_t>(1, static_cast<size_t>(room / std::max(lineH, 1.f)));
  std::string text;
  for (size_t i = 0; i < keep && i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i + 1 == keep) {
      // Room for the ellipsis: drop the last word (or, in one long word, a few characters).
      const size_t space = line.find_last_of(' ');
      if (space != std::string::npos && space > 0) {
        line.erase(space);
      } else {
        size_t cut = line.size() > 3 ? line.size() - 3 : 0;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.erase(cut);
      }
      line += "\u2026";
    }
    text += (i ? "\n" : "") + line;
  }
  return label(text, t.font(), t.fontSize(), t.wrapWidth(), color);
}

std::string consoleLine(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons) {
  std::string line = "[alert] " + title + ": " + message;
  for (const auto& b : buttons) line += " [" + b + "]";
  for (auto& c : line)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return line;
}
}  // namespace

AlertView::AlertView(AlertStyle style) : style_(std::move(style)) {}

AlertView::~AlertView() {
  if (view_) view_->removeSelf();
  for (auto& v : leaving_) v->removeSelf();
  releaseKeys();
}

void AlertView::show(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons, std::function<void(int)> onAnswer) {
  log(consoleLine(title, message, buttons));
  queue_.push_back({title, message, buttons, std::move(onAnswer)});
  if (!view_) present(true);
}

void AlertView::present(bool animate) {
  // Without a display nobody could answer: behave like the console stand-in.
  while (!queue_.empty() && !Renderer::current()) {
    answers_.emplace_back(std::move(queue_.front().onAnswer),
                          queue_.front().buttons.empty() ? 0 : 1);
    queue_.pop_front();
  }
  if (queue_.empty()) return releaseKeys();
  // The alert takes the keyboard from a text field being edited below it.
  if (TextField::keyboardFocus()) TextField::setKeyboardFocus(nullptr);
  build();
  if (!guarding_) {
    guarding_ = true;
    std::weak_ptr<int> alive = alive_;
    input().setKeyGuard(
        [this, alive](const std::string& key) { return !alive.expired() && onKey(key); });
  }
  if (!animate) return;
  auto& tw = runtime().tweens();
  tw.from(view_->child(0), {.alpha = 0}, {.time = kFadeMs, .ease = ease::outQuad});
  tw.from(panel_, {.alpha = 0}, {.time = kFadeMs, .ease = ease::outQuad});
  // Children fade one by one, so a shadow fading with them would show through the face.
  tw.from(panel_->child(0), {.alpha = 0}, {.time = kFadeMs, .delay = kFadeMs});
  tw.from(panel_, {.xScale = 0.86, .yScale = 0.86}, {.time = kScaleMs, .ease = ease::outBack});
}

void AlertView::build() {
  if (view_) view_->removeSelf();
  buttons_.clear();
  const Request& req = queue_.front();
  const DisplayConfig& dc = displayConfig();
  builtScale_ = textures().pixelScale();
  builtX_ = dc.screenOriginX, builtY_ = dc.screenOriginY;
  builtW_ = dc.actualContentWidth, builtH_ = dc.actualContentHeight;

  view_ = Group::create();
  view_->name = "alert";
  auto dim = Rectangle::create(builtW_, builtH_);
  dim->setAnchor(0, 0);
  dim->setPosition(builtX_, builtY_);
  dim->setFillColor(style_.backdrop);
  dim->setHitTestable(false);
  view_->insert(dim);
  view_->insert(Catcher::create());

  const float pw =
      std::max(std::min(kMaxPanelWidth, builtW_ - 2 * kScreenMargin), std::min(builtW_, 240.f));
  const float pad = std::min(kPadding, pw / 8), inner = pw - 2 * pad;
  const float maxH = builtH_ - 2 * kScreenMargin;

  // Buttons side by side while every label fits on one line, else one per row.
  std::vector<std::string> labels = req.buttons;
  if (labels.empty()) labels.push_back("OK");  // an alert with no button still needs a way out
  const size_t n = labels.size();
  const float rowWidth = (inner - kButtonGap * (n - 1)) / n;
  bool row = n <= 3 && rowWidth >= 150;
  std::vector<TextPtr> texts;
  for (const auto& l : labels) {
    texts.push_back(label(l, style_.titleFont, style_.buttonSize, 0, style_.buttonLabel));
    if (texts.back()->width() + 2 * kLabelPadding > rowWidth) row = false;
  }
  float buttonsH = 0;
  std::vector<float> heights;
  for (size_t i = 0; i < n; ++i) {
    if (!row) texts[i]->setWrapWidth(inner - 2 * kLabelPadding);
    heights.push_back(std::max(kButtonHeight, texts[i]->height() + 36));
    buttonsH = row ? std::max(buttonsH, heights.back())
                   : buttonsH + heights.back() + (i ? kButtonGap * 0.7f : 0);
  }

  TextPtr title, message;
  if (!req.title.empty())
    title = label(req.title, style_.titleFont, style_.titleSize, inner, style_.title);
  const float fixed = pad + (title ? title->height() : 0) + kButtonsGap + buttonsH + pad;
  if (!req.message.empty()) {
    // A long message steps down in size before it is cut to what fits on the screen.
    const float room = std::max(0.f, maxH - fixed - (title ? kTitleGap : 0));
    for (float f : {1.f, 0.86f, 0.74f}) {
      message = label(req.message, style_.font, style_.messageSize * f, inner, style_.message);
      if (message->height() <= room) break;
    }
    if (message->height() > room) message = cutToFit(*message, room, style_.message);
  }
  const float ph = fixed + (message ? message->height() + (title ? kTitleGap : 0) : 0);

  panel_ = Group::create();
  panel_->name = "alert panel";
  panel_->setPosition(builtX_ + builtW_ / 2, builtY_ + builtH_ / 2);
  auto box = roundedBox(pw, ph, kPanelRadius, {1, 1, 1, 1});
  auto shadow = Image::fromTexture(box, pw, ph);
  shadow->setPosition(0, 10);
  shadow->setTint({0, 0, 0, 1});
  shadow->setAlpha(0.22f);
  panel_->insert(shadow);
  auto face = Image::fromTexture(box, pw, ph);
  face->setTint(style_.panel);
  panel_->insert(face);

  float y = -ph / 2 + pad;
  for (const TextPtr& t : {title, message}) {
    if (!t) continue;
    t->setAnchor(0.5f, 0);
    t->setPosition(0, y);
    panel_->insert(t);
    y += t->height() + kTitleGap;
  }
  if (title || message) y += kButtonsGap - kTitleGap;

  const float bw = row ? rowWidth : inner;
  for (size_t i = 0; i < n; ++i) {
    const float bh = row ? buttonsH : heights[i];
    ButtonOptions o;
    o.id = "alert button " + std::to_string(i + 1);
    o.width = bw;
    o.height = bh;
    o.defaultTexture = roundedBox(bw, bh, kButtonRadius, style_.button);
    o.overTexture = roundedBox(bw, bh, kButtonRadius, style_.buttonPressed);
    const int answer = req.buttons.empty() ? 0 : static_cast<int>(i) + 1;
    std::weak_ptr<int> alive = alive_;
    o.onRelease = [this, alive, answer](const ButtonEvent&) {
      if (!alive.expired()) this->answer(answer);
      return true;
    };
    auto b = PushButton::create(o);
    const float bx = row ? -inner / 2 + i * (bw + kButtonGap) + bw / 2 : 0;
    b->setPosition(bx, y + bh / 2);
    if (!row) y += bh + kButtonGap * 0.7f;
    texts[i]->setAnchor(0.5f, 0.5f);
    texts[i]->setPosition(bw / 2, bh / 2);
    b->insert(texts[i]);
    panel_->insert(b);
    buttons_.push_back(b);
  }
  view_->insert(panel_);
  GroupPtr layer = runtime().scenes().systemLayer();
  layer_ = layer;
  layer->insert(view_);
}

Rect AlertView::panelBounds() const {
  if (!panel_ || !view_) return {};
  // The face, not the shadow below it.
  return panel_->child(1)->contentBounds();
}

bool AlertView::answer(int button) {
  if (!view_ || queue_.empty()) return false;
  Request done = std::move(queue_.front());
  queue_.pop_front();
  // Gone from sight at once, but the backdrop stays in the tree until the pump: the tap that
  // ends this touch must land on it, not on the screen below.
  for (const auto& c : view_->children())
    if (c != view_->child(1)) c->setVisible(false);
  leaving_.push_back(view_);
  view_.reset();
  panel_.reset();
  buttons_.clear();
  answers_.emplace_back(std::move(done.onAnswer), button);
  present(true);
  return true;
}

bool AlertView::onKey(const std::string& key) {
  if (!view_) return false;
  if (key == "back" || key == "escape") return answer(0), true;
  // Enter confirms an alert that has one button only; with several it could be either.
  const size_t n = queue_.front().buttons.size();
  if ((key == "return" || key == "enter" || key == "keypad enter") && n == 1)
    return answer(1), true;
  return true;  // the screens below do not hear keys while an alert is up
}

void AlertView::releaseKeys() {
  if (!guarding_) return;
  guarding_ = false;
  input().setKeyGuard(nullptr);
}

void AlertView::pump() {
  if (view_) {
    // A new runtime (a new stage) or another window size: lay the alert out again.
    const DisplayConfig& dc = displayConfig();
    const bool moved = layer_.lock() != runtime().scenes().systemLayer();
    const bool resized = builtScale_ != textures().pixelScale() || builtX_ != dc.screenOriginX ||
                         builtY_ != dc.screenOriginY || builtW_ != dc.actualContentWidth ||
                         builtH_ != dc.actualContentHeight;
    if (moved || resized) present(false);
  }
  for (auto& v : leaving_) v->removeSelf();
  leaving_.clear();
  auto ready = std::move(answers_);
  answers_.clear();  // alerts shown by these callbacks answer on a later frame
  for (auto& [cb, button] : ready)
    if (cb) cb(button);
}

}  // namespace engine

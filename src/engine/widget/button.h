// Push buttons: a normal and a pressed picture (or a label alone) that show the pressed state
// while a finger is on the button, and report press, release inside and cancel. What a press
// means is the caller's: handlers here, or tap handlers on the button or a group holding it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/folders.h"
#include "engine/display/image.h"
#include "engine/display/object.h"
#include "engine/display/text.h"
#include "engine/input/input.h"

namespace engine {

class PushButton;
class Rectangle;

enum class ButtonPhase { Press, Moved, Release, Cancel };
// "press", "moved", "release", "cancel".
const char* buttonPhaseName(ButtonPhase p);

struct ButtonEvent {
  ButtonPhase phase = ButtonPhase::Press;
  std::string id;
  float x = 0, y = 0;  // the touch, content coordinates
  bool inside = true;  // the finger is over the button
  PushButton* target = nullptr;
};

// Returns whether it handled the event.
using ButtonHandler = std::function<bool(const ButtonEvent&)>;

struct ButtonOptions {
  std::string id;
  // ≤ 0: the normal picture's natural size, or the label's for a text-only button.
  float width = 0, height = 0;
  // Picture files in `base`; no normal picture makes a text-only button. Without a pressed
  // picture the normal one stays while pressed (the label colour still changes).
  std::string defaultFile, overFile;
  Folder base = Folder::Resource;
  // Or ready pictures (they win over the files).
  TexturePtr defaultTexture, overTexture;
  std::string label, font;  // font empty: the system font
  float fontSize = 12;
  TextAlign labelAlign = TextAlign::Center;
  Color labelColor{1, 1, 1, 1}, labelOverColor{1, 1, 1, 1};
  // onEvent hears every phase first; when it handles one, onPress/onRelease are not called.
  ButtonHandler onPress, onRelease, onEvent;
};

class PushButton : public Group {
 public:
  // Anchored at its centre like any object; other anchors refer to its box.
  static std::shared_ptr<PushButton> create(const ButtonOptions& options);

  const std::string& id() const { return id_; }
  // A disabled button ignores touches (they reach what lies below) and keeps its look.
  void setEnabled(bool on);
  bool isEnabled() const { return enabled_; }
  bool isPressed() const { return pressed_; }
  void setLabel(const std::string& text);
  const std::string& label() const;

  void setOnPress(ButtonHandler h) { onPress_ = std::move(h); }
  void setOnRelease(ButtonHandler h) { onRelease_ = std::move(h); }
  void setOnEvent(ButtonHandler h) { onEvent_ = std::move(h); }

  float width() const override { return w_; }
  float height() const override { return h_; }
  Rect localBounds() const override { return {0, 0, w_, h_}; }

 protected:
  Point originShift() const override { return {-anchorX() * w_, -anchorY() * h_}; }
  void onRemoved() override;

 private:
  PushButton() = default;
  bool onTouch(const TouchEvent& e);
  bool inside(float cx, float cy) const;
  void show(bool pressed);
  void placeLabel();
  void emit(ButtonPhase phase, const TouchEvent& e, bool in);

  std::string id_;
  float w_ = 0, h_ = 0;
  bool enabled_ = true, pressed_ = false;
  std::optional<int> touchId_;
  TextAlign align_ = TextAlign::Center;
  Color color_, overColor_;
  std::shared_ptr<Rectangle> hitArea_;
  ImagePtr normal_, over_;
  TextPtr label_;
  ButtonHandler onPress_, onRelease_, onEvent_;
};

using PushButtonPtr = std::shared_ptr<PushButton>;

}  // namespace engine

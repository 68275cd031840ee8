// Single-line text fields: typed text through SDL's text input (UTF-8, with the input method's
// composition shown in place), a caret, selection, a placeholder and a password mode, with no
// background of their own. One field at a time has the keyboard; a touch elsewhere ends
// editing. What the text means, and any limit on it, is the caller's (through the events).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/events.h"
#include "engine/display/object.h"
#include "engine/display/text.h"
#include "engine/input/input.h"

namespace engine {

class TextField;
class Rectangle;

enum class TextFieldPhase { Began, Editing, Ended, Submitted };
// "began", "editing", "ended", "submitted".
const char* textFieldPhaseName(TextFieldPhase p);

struct TextFieldEvent {
  TextFieldPhase phase = TextFieldPhase::Began;
  std::string text;  // the field's text now
  // "editing" only: the text before, and the change in characters (code points) from the start.
  std::string oldText;
  int startPosition = 0;
  int numDeleted = 0;
  std::string newCharacters;
  TextField* target = nullptr;
};

class TextField : public Group {
 public:
  // Anchored at its centre like any object; other anchors refer to its box.
  static std::shared_ptr<TextField> create(float width, float height);

  // From code: no event. Bytes that are not UTF-8 are dropped (one console line); the caret
  // goes to the end.
  void setText(const std::string& text);
  const std::string& text() const { return text_; }
  // Shown, dimmed, while the field is empty.
  void setPlaceholder(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setFont(const std::string& name);
  void setFontSize(float size);
  float fontSize() const { return size_; }
  void setTextColor(Color c);
  void setAlign(TextAlign a);
  // Password mode: every character shows as a bullet.
  void setSecure(bool on);
  bool isSecure() const { return secure_; }

  void setListener(std::function<void(const TextFieldEvent&)> fn) { listener_ = std::move(fn); }

  // In characters, clamped to the text; typing replaces the selection. The caret is at `end`.
  void setSelection(int start, int end);
  std::pair<int, int> selection() const;  // ordered: first ≤ second
  int caret() const { return caret_; }
  // The input method's text being composed (not part of text() until committed).
  const std::string& composition() const { return composition_; }
  // What the field draws now: the text (bullets in password mode) with the composition, or
  // the placeholder.
  std::string displayedText() const;
  bool showsPlaceholder() const;

  // One field has the keyboard: focusing another ends the first ("ended", then "began").
  // nullptr ends editing.
  static void setKeyboardFocus(const std::shared_ptr<TextField>& field);
  static TextField* keyboardFocus();
  bool hasFocus() const { return keyboardFocus() == this; }

  float width() const override { return w_; }
  float height() const override { return h_; }
  Rect localBounds() const override { return {0, 0, w_, h_}; }
  void draw(Renderer& r, float parentAlpha) const override;
  bool clipBox(Rect& box) const override {
    box = {0, 0, w_, h_};
    return true;
  }

 protected:
  Point originShift() const override { return {-anchorX() * w_, -anchorY() * h_}; }
  void onRemoved() override;

 private:
  friend struct KeyboardRouter;
  TextField() = default;
  bool onTouch(const TouchEvent& e);
  bool inside(float cx, float cy) const;
  bool onKey(const std::string& key);
  void onText(const std::string& utf8);
  void onComposition(const std::string& text, int cursor);
  // Replaces the selection with `chars` (already clean UTF-8) and reports "editing".
  void edit(int from, int to, const std::string& chars);
  void emit(TextFieldEvent e);
  void gainFocus();
  void loseFocus(bool tell);
  void refresh();
  float measure(const std::string& s) const;
  int caretAt(float localX) const;

  float w_ = 0, h_ = 0;
  std::string text_, placeholder_, font_, composition_;
  float size_ = 16;
  Color color_{0, 0, 0, 1};
  TextAlign align_ = TextAlign::Left;
  bool secure_ = false;
  int caret_ = 0, anchor_ = 0, compCursor_ = 0;
  float scroll_ = 0;  // how far a text wider than the field is moved left to show the caret
  double blinkFrom_ = 0;
  ListenerHandle blink_ = 0;
  std::optional<int> touchId_;
  std::function<void(const TextFieldEvent&)> listener_;

  std::shared_ptr<Rectangle> hitArea_, selectionBox_, underline_, caretBar_;
  TextPtr label_;
};

using TextFieldPtr = std::shared_ptr<TextField>;

}  // namespace engine

// Text fields and the keyboard focus; see textfield.h.
#include "engine/widget/textfield.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/widget/clip.h"
#include "engine/widget/scrollview.h"

namespace engine {
namespace {
constexpr const char* kBullet = "\xE2\x80\xA2";  // U+2022
// Half of a blink: the caret shows for 530 ms, then hides for 530 ms.
constexpr double kBlinkMs = 530;
// How far, in content units, a touch must travel along an axis the enclosing scroll view can
// scroll before the field gives that touch up.
constexpr float kScrollHandOver = 12;

// Length of the UTF-8 sequence starting at s[i] when it is well formed, else 0.
size_t sequenceLength(const std::string& s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  // The lead byte's top bits give the length: 110 means two bytes, 1110 three, 11110 four. A
  // continuation byte standing alone matches none of them and yields 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // This check comes before the reads below: a sequence cut short by the end of the string must
  // not index past it.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  if (n == 2 && c < 0xC2) return 0;                       // overlong
  if (n == 3 && c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
  if (n == 3 && c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogates
  // Four-byte sequences must encode U+10000 to U+10FFFF, so F0 needs a second byte of at least 90,
  // and F4 one below 90.
  if (n == 4 && ((c == 0xF0 && b(i + 1) < 0x90) || c > 0xF4 || (c == 0xF4 && b(i + 1) >= 0x90)))
    return 0;
  return n;
}

// Only well-formed UTF-8 goes through; returns how many bytes were dropped.
size_t cleanUtf8(const std::string& in, std::string& out) {
  out.clear();
  size_t dropped = 0;
  for (size_t i = 0; i < in.size();) {
    const size_t n = sequenceLength(in, i);
    if (n == 0) {
      // Only one byte is skipped, so decoding picks up again at the next good lead byte. In E2 82
      // 41 the first two bytes are dropped and the "A" is kept.
      ++dropped;
      ++i;
      continue;
    }
    out.append(in, i, n);
    i += n;
  }
  return dropped;
}

// A single line holds no line breaks or control characters: breaks and tabs become spaces.
std::string singleLine(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  // Going byte by byte is enough, because every byte of a multi-byte UTF-8 character is 0x80 or
  // higher and passes through unchanged. A CR LF pair becomes two spaces.
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n' || c == '\r' || c == '\t') {
      out += ' ';
    } else if (c >= 0x20 && c != 0x7F) {
      out += ch;
    }
  }
  return out;
}

// Counts code points by counting the bytes that are not continuation bytes (10xxxxxx). Caret,
// selection and event positions are all in this unit, while offsetOf turns them into bytes for
// cutting strings.
int countChars(const std::string& s) {
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Byte offset of character `k` (clamped to the end).
size_t offsetOf(const std::string& s, int k) {
  // Looks for the k-th byte that starts a character. In "aéb" the bytes are 61 C3 A9 62, so
  // character 2 is at offset 3; character 3 or beyond gives 4, the size.
  size_t i = 0;
  for (int seen = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (seen == k) return i;
      ++seen;
    }
  }
  return s.size();
}

// One bullet per character, so a caret position in the real text is also valid in the hidden one.
std::string bullets(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kBullet;
  return s;
}

// Fonts for measuring, opened at the pixel size the text objects rasterise at.
TTF_Font* measureFont(const std::string& name, float size) {
  // Owns the opened fonts, keyed by resolved file and pixel size. Its destructor runs at program
  // exit, when SDL_ttf may already be shut down; closing a font then is not allowed, hence the
  // TTF_WasInit test.
  struct Fonts {
    std::map<std::pair<std::string, int>, TTF_Font*> open;
    ~Fonts() {
      for (auto& [k, f] : open)
        if (f && TTF_WasInit()) TTF_CloseFont(f);
    }
  };
  static Fonts fonts_;
  // SDL_ttf is started on first use. A failure here is not cached, so the next call tries again.
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  // Scales below 1 count as 1, and measure() divides by the same value. With size 16 and scale 2.5
  // the font opens at 40 px, and a width of 100 px reads back as 40 units.
  const float scale = std::max(1.f, textures().pixelScale());
  const int px = std::max(1, static_cast<int>(std::lround(size * scale)));
  const std::string file = fonts().resolve(name);
  auto key = std::make_pair(file, px);
  if (auto it = fonts_.open.find(key); it != fonts_.open.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(file.c_str(), px);
  fonts_.open[key] = f;  // a font that cannot be opened is not tried again (the text says why)
  return f;
}
}  // namespace

const char* textFieldPhaseName(TextFieldPhase p) {
  switch (p) {
    case TextFieldPhase::Began:
      return "began";
    case TextFieldPhase::Editing:
      return "editing";
    case TextFieldPhase::Ended:
      return "ended";
    case TextFieldPhase::Submitted:
      return "submitted";
  }
  return "?";
}

// ---- The keyboard focus: one field, and the listeners that feed it ----

struct KeyboardRouter {
  // Weak, so that holding the focus does not keep a field alive. Once the field is destroyed,
  // lock() gives null and the key and text listeners below return false.
  static std::weak_ptr<TextField>& focused() {
    static std::weak_ptr<TextField> f;
    return f;
  }
  // The runtime listeners live while this token does.
  static std::shared_ptr<int>& token() {
    static std::shared_ptr<int> t;
    return t;
  }
  static void start() {
    // Replacing the token also ends the lifetime of listeners tied to an earlier one, so a second
    // start does not leave two sets feeding the field.
    token() = std::make_shared<int>(0);
    auto& ev = runtime().events();
    Lifetime life(token());
    ev.addEventListener(
        "key",
        [](const Event& e) {
          // Only presses go to the field; an event without a phase counts as a press. Releases
          // return false.
          auto f = focused().lock();
          return f && e.get("phase", "down") == "down" && f->onKey(e.get("keyName"));
        },
        life);
    ev.addEventListener(
        "textInput",
        [](const Event& e) {
          auto f = focused().lock();
          if (!f) return false;
          f->onText(e.get("text"));
          return true;
        },
        life);
    ev.addEventListener(
        "textEditing",
        [](const Event& e) {
          auto f = focused().lock();
          if (!f) return false;
          // A start that is not a number becomes 0 here; onComposition clamps the rest.
          f->onComposition(e.get("text"), std::atoi(e.get("start", "0").c_str()));
          return true;
        },
        life);
    // A touch that begins outside the field ends editing; one on another field moves the
    // focus there when it lifts.
    input().setBeganWatcher([](const TouchEvent& t) {
      auto f = focused().lock();
      if (f && !f->inside(t.x, t.y)) TextField::setKeyboardFocus(nullptr);
    });
    // Without SDL's video subsystem the listeners still work, but SDL's text input is left alone.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
  }
  static void stop() {
    token().reset();
    input().setBeganWatcher(nullptr);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
  }
};

// Moves the focus to a field, or drops it when given null. The new field is stored before the old
// one hears "ended", so that listener already sees the new state through keyboardFocus() and may
// call this method again.
void TextField::setKeyboardFocus(const std::shared_ptr<TextField>& field) {
  auto old = KeyboardRouter::focused().lock();
  if (old == field) return;
  // A field that has been removed cannot take the focus; the current one keeps it.
  if (field && field->isRemoved()) return;
  KeyboardRouter::focused() = field;
  if (old) old->loseFocus(true);
  // The old field's "ended" listener may have moved the focus on already.
  auto now = KeyboardRouter::focused().lock();
  if (!now) {
    KeyboardRouter::stop();
    return;
  }
  // Moving from one field to another keeps the running listeners, so text input is not stopped and
  // restarted in between.
  if (!old || !KeyboardRouter::token()) KeyboardRouter::start();
  // Suppose the focus goes from A to B and A's "ended" listener sends it to C. The nested call has
  // already run C's gainFocus, so B must not get its own here.
  if (now == field) field->gainFocus();
}

TextField* TextField::keyboardFocus() { return KeyboardRouter::focused().lock().get(); }

// ---- Creation and properties ----

std::shared_ptr<TextField> TextField::create(float width, float height) {
  std::shared_ptr<TextField> f(new TextField());
  // Negative sizes become 0.
  f->w_ = std::max(0.f, width);
  f->h_ = std::max(0.f, height);
  f->name = "textfield";
  // Anchored at the top left, so positions are plain box coordinates, and not hit-testable, so
  // touches go to the hit area instead.
  auto plain = [](float w, float h, Color c) {
    auto r = Rectangle::create(w, h);
    r->setAnchor(0, 0);
    r->setFillColor(c);
    r->setHitTestable(false);
    return r;
  };
  // Clear, but it takes the field's touches over the whole box.
  f->hitArea_ = plain(f->w_, f->h_, {0, 0, 0, 0});
  f->hitArea_->setHitTestable(true);
  f->selectionBox_ = plain(0, 0, {0.25f, 0.5f, 1, 0.35f});
  f->label_ = Text::create("", "", f->size_);
  // The label is placed by its left edge and vertical middle; refresh() relies on this when it
  // sets the position to h_ / 2.
  f->label_->setAnchor(0, 0.5f);
  f->label_->setHitTestable(false);
  f->underline_ = plain(0, 0, f->color_);
  f->caretBar_ = plain(2, 0, f->color_);
  for (const ObjectPtr& o :
       {ObjectPtr(f->hitArea_), ObjectPtr(f->selectionBox_), ObjectPtr(f->label_),
        ObjectPtr(f->underline_), ObjectPtr(f->caretBar_)})
    f->Group::insert(o);
  TextField* raw = f.get();  // the handler lives in the field: no ownership cycle
  f->setTouchHandler([raw](const TouchEvent& e) { return raw->onTouch(e); });
  f->refresh();
  return f;
}

void TextField::setText(const std::string& text) {
  std::string clean;
  if (const size_t dropped = cleanUtf8(text, clean))
    log("TextField: dropped " + std::to_string(dropped) +
        " bytes that are not UTF-8 from the text");
  // The stored text keeps its line breaks; displayedText() turns them into spaces only for
  // showing. The caret goes to the end, any selection collapses, and no "editing" event is sent.
  text_ = clean;
  caret_ = anchor_ = countChars(text_);
  refresh();
}

void TextField::setPlaceholder(const std::string& text) {
  cleanUtf8(singleLine(text), placeholder_);
  refresh();
}
void TextField::setFont(const std::string& name) {
  font_ = name;
  label_->setFont(name);
  refresh();
}
void TextField::setFontSize(float size) {
  // A size of at least 1 keeps the label and the measuring font usable.
  size_ = std::max(1.f, size);
  label_->setFontSize(size_);
  refresh();
}
void TextField::setTextColor(Color c) {
  color_ = c;
  underline_->setFillColor(c);
  caretBar_->setFillColor(c);
  refresh();
}
void TextField::setAlign(TextAlign a) {
  align_ = a;
  refresh();
}
void TextField::setSecure(bool on) {
  secure_ = on;
  refresh();
}

// The end is where the caret goes, so it may lie before the start. Both are clamped: with five
// characters, (4, 9) gives an anchor of 4 and a caret of 5. Restarting the blink makes the caret
// show at once.
void TextField::setSelection(int start, int end) {
  const int n = countChars(text_);
  anchor_ = std::clamp(start, 0, n);
  caret_ = std::clamp(end, 0, n);
  blinkFrom_ = runtime().clock().nowMs();
  refresh();
}

// Sorted, whichever way the selection was made; edit() depends on the first not exceeding the
// second.
std::pair<int, int> TextField::selection() const {
  return {std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

bool TextField::showsPlaceholder() const { return text_.empty() && composition_.empty(); }

// Inserts the unfinished composition at the caret without touching text_. With "abcd", the caret
// at 2 and "xy" being composed, it gives "abxycd", or six bullets in a secure field.
std::string TextField::displayedText() const {
  if (showsPlaceholder()) return placeholder_;
  const std::string shown = secure_ ? bullets(countChars(text_)) : singleLine(text_);
  const std::string comp = secure_ ? bullets(countChars(composition_)) : composition_;
  const size_t at = offsetOf(shown, caret_);
  return shown.substr(0, at) + comp + shown.substr(at);
}

// ---- Focus ----

// Tells the input method where the field is on the window, so its candidate list opens beside it.
static void placeInputMethod(const DisplayObject& field) {
  Renderer* r = Renderer::current();
  if (!SDL_WasInit(SDL_INIT_VIDEO) || !r || r->isHeadless()) return;
  const Rect b = field.contentBounds();
  const DisplayConfig& c = displayConfig();
  const Point p0 = c.contentToPixel(b.xMin, b.yMin), p1 = c.contentToPixel(b.xMax, b.yMax);
  const int ww = r->windowWidth(), wh = r->windowHeight();
  // contentToPixel gives drawable pixels, but SDL wants window coordinates, which differ on
  // high-density screens. For a window 800 wide with 1600 pixels, kx is 0.5 and pixel 400 becomes
  // 200. The max avoids dividing by zero.
  const float kx = static_cast<float>(ww) / std::max(1, r->pixelWidth());
  const float ky = static_cast<float>(wh) / std::max(1, r->pixelHeight());
  SDL_Rect rect{static_cast<int>(p0.x * kx), static_cast<int>(p0.y * ky),
                static_cast<int>((p1.x - p0.x) * kx), static_cast<int>((p1.y - p0.y) * ky)};
  SDL_SetTextInputRect(&rect);
}

void TextField::gainFocus() {
  placeInputMethod(*this);
  blinkFrom_ = runtime().clock().nowMs();
  // The frame listener holds the field weakly, so blinking does not keep it alive.
  std::weak_ptr<TextField> weak = std::static_pointer_cast<TextField>(shared_from_this());
  blink_ = runtime().frameListeners().add(
      [weak](const FrameEvent& e) {
        auto f = weak.lock();
        if (!f) return;
        // At 600 ms after blinkFrom_ the caret is hidden; at 1100 ms the remainder is 40 and it
        // shows again. Edits and caret moves reset blinkFrom_ so that the caret stays visible
        // while the user works.
        const bool on = std::fmod(e.time - f->blinkFrom_, 2 * kBlinkMs) < kBlinkMs;
        f->caretBar_->setVisible(on && f->selection().first == f->selection().second);
      },
      Lifetime(weak));
  // The field is fully set up before "began" goes out, since the listener may change the text, the
  // selection or the focus.
  refresh();
  TextFieldEvent e;
  e.phase = TextFieldPhase::Began;
  emit(e);
}

// Undoes gainFocus: the blinking stops, the unfinished composition is discarded rather than
// entered, and the selection collapses to the caret. All this happens before the listener hears
// "ended"; with tell false it hears nothing.
void TextField::loseFocus(bool tell) {
  if (blink_) runtime().frameListeners().remove(blink_);
  blink_ = 0;
  composition_.clear();
  anchor_ = caret_;
  refresh();
  if (!tell) return;
  TextFieldEvent e;
  e.phase = TextFieldPhase::Ended;
  emit(e);
}

void TextField::onRemoved() {
  Group::onRemoved();
  touchId_.reset();
  if (KeyboardRouter::focused().lock().get() == this) {
    // Gone from the screen: the keyboard closes without telling anyone.
    KeyboardRouter::focused().reset();
    loseFocus(false);
    KeyboardRouter::stop();
  }
}

// ---- Touch ----

bool TextField::inside(float cx, float cy) const {
  // Tested in the field's own coordinates, with the edges counted as inside.
  const Point p = contentToLocal(cx, cy);
  return p.x >= 0 && p.y >= 0 && p.x <= w_ && p.y <= h_;
}

bool TextField::onTouch(const TouchEvent& e) {
  switch (e.phase) {
    case TouchPhase::Began:
      // One finger at a time: a second one is consumed but changes nothing.
      if (touchId_) return true;
      touchId_ = e.id;
      input().setFocus(this, e.id);
      return true;
    case TouchPhase::Moved:
      if (touchId_ != e.id) return true;
      if (ScrollView* sv = enclosingScrollView(*this)) {
        const Point free = sv->scrollableAxes();
        // A locked axis has factor 0 and cannot trigger the handover. In a view that scrolls only
        // vertically, 30 units sideways count as 0, while 13 units down exceed the limit of 12.
        if (std::fabs(e.x - e.xStart) * free.x > kScrollHandOver ||
            std::fabs(e.y - e.yStart) * free.y > kScrollHandOver) {
          // Forgotten before the handover, so a later phase of this touch that still arrives here
          // cannot move the caret or take the focus.
          touchId_.reset();
          sv->takeFocus(e);
        }
      }
      return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
      if (touchId_ != e.id) return true;
      touchId_.reset();
      // Lifting outside the box, or a cancelled touch, leaves the caret and the focus as they
      // were.
      if (e.phase == TouchPhase::Cancelled || !inside(e.x, e.y)) return true;
      // The caret goes where the finger lifted, before "began", so that a listener can still
      // choose a selection of its own.
      const int at = caretAt(contentToLocal(e.x, e.y).x);
      caret_ = anchor_ = at;
      blinkFrom_ = runtime().clock().nowMs();
      refresh();
      // In a field that already has the focus, a tap only moves the caret; there is no second
      // "began".
      if (!hasFocus()) setKeyboardFocus(std::static_pointer_cast<TextField>(shared_from_this()));
      return true;
    }
  }
  return true;
}

// ---- Keys and text ----

void TextField::emit(TextFieldEvent e) {
  e.target = this;
  // The text is filled in here, at sending time, so the listener gets it as it stands after the
  // change.
  e.text = text_;
  if (!listener_) return;
  auto fn = listener_;  // the listener may replace itself
  fn(e);
}

// Replaces characters from..to with the given ones, and is the one place that sends "editing". It
// expects from <= to. With "héllo", edit(1, 2, "e") cuts bytes 1 to 3, giving "hello" with the
// caret at 2 and numDeleted 1.
void TextField::edit(int from, int to, const std::string& chars) {
  // Replacing nothing with nothing sends no event.
  if (from == to && chars.empty()) return;
  const std::string old = text_;
  const size_t a = offsetOf(text_, from), b = offsetOf(text_, to);
  text_ = text_.substr(0, a) + chars + text_.substr(b);
  caret_ = anchor_ = from + countChars(chars);
  blinkFrom_ = runtime().clock().nowMs();
  refresh();
  TextFieldEvent e;
  e.phase = TextFieldPhase::Editing;
  e.oldText = old;
  e.startPosition = from;
  e.numDeleted = to - from;
  e.newCharacters = chars;
  emit(e);
}

// Returns whether the field used the key. Letters return false here; their characters arrive
// through onText.
bool TextField::onKey(const std::string& key) {
  const auto [s0, s1] = selection();
  const int n = countChars(text_);
  if (!composition_.empty()) {
    // The input method owns the keys while it composes.
    return key == "backspace" || key == "delete" || key == "left" || key == "right" ||
           key == "return" || key == "keypad enter";
  }
  if (key == "backspace") {
    if (s0 != s1) {
      edit(s0, s1, {});
    } else if (caret_ > 0) {
      edit(caret_ - 1, caret_, {});  // one character, however many bytes it takes
    }
    return true;
  }
  if (key == "delete") {
    if (s0 != s1) {
      edit(s0, s1, {});
    } else if (caret_ < n) {
      edit(caret_, caret_ + 1, {});
    }
    return true;
  }
  if (key == "left" || key == "right" || key == "home" || key == "end") {
    int c = caret_;
    // With a selection, left and right collapse it to that side instead of stepping: for 2 to 5,
    // left gives 2 and right gives 5. Without one they move by one character and stop at the ends.
    if (key == "left") c = s0 != s1 ? s0 : std::max(0, caret_ - 1);
    if (key == "right") c = s0 != s1 ? s1 : std::min(n, caret_ + 1);
    if (key == "home") c = 0;
    if (key == "end") c = n;
    setSelection(c, c);
    return true;
  }
  if (key == "return" || key == "keypad enter") {
    // Submitting changes neither the text nor the focus; that is up to the listener.
    TextFieldEvent e;
    e.phase = TextFieldPhase::Submitted;
    emit(e);
    return true;
  }
  return false;
}

// Takes finished input, typed or from the input method, and puts it in place of the selection. The
// composition is cleared before edit(), so the refresh there does not show the composed text next
// to the final one.
void TextField::onText(const std::string& utf8) {
  std::string clean;
  if (const size_t dropped = cleanUtf8(utf8, clean))
    log("TextField: dropped " + std::to_string(dropped) + " typed bytes that are not UTF-8");
  clean = singleLine(clean);
  composition_.clear();
  compCursor_ = 0;
  const auto [s0, s1] = selection();
  // Nothing usable arrived: the composition disappears from view, but the selected text is kept
  // and no event is sent.
  if (clean.empty()) {
    refresh();
    return;
  }
  edit(s0, s1, clean);
}

// Each call replaces the whole composition, and an empty text ends it. It is only shown, not
// stored in text_, so no "editing" event goes out until onText delivers the result.
void TextField::onComposition(const std::string& text, int cursor) {
  std::string clean;
  cleanUtf8(singleLine(text), clean);
  composition_ = clean;
  compCursor_ = std::clamp(cursor, 0, countChars(composition_));
  blinkFrom_ = runtime().clock().nowMs();
  refresh();
}

// ---- Layout and drawing ----

float TextField::measure(const std::string& s) const {
  // Width in content units. It is 0 when the font cannot be opened or the text cannot be measured.
  if (s.empty()) return 0;
  TTF_Font* f = measureFont(font_, size_);
  int w = 0, h = 0;
  if (!f || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w / std::max(1.f, textures().pixelScale());
}

int TextField::caretAt(float localX) const {
  if (showsPlaceholder()) return 0;
  // The nearest boundary between characters to the point, in the text as shown.
  const std::string shown = secure_ ? bullets(countChars(text_)) : singleLine(text_);
  // The label's x is the left edge of the text, negative when a long text has slid left, so x is
  // the distance into the text itself.
  const float x = localX - label_->x();
  const int n = countChars(text_);
  int best = 0;
  float bestDist = std::fabs(x);
  for (int k = 1; k <= n; ++k) {
    // Measures the whole prefix up to each boundary. With boundaries at 0, 10 and 20 and x at 14,
    // the distances are 14, 4 and 6, so the caret goes to 1. On a tie the earlier boundary wins.
    const float d = std::fabs(measure(shown.substr(0, offsetOf(shown, k))) - x);
    if (d < bestDist) best = k, bestDist = d;
  }
  return best;
}

// Rebuilds everything visible from the text, caret, composition and style. It sends no events, so
// the setters and handlers call it after each change, before any event.
void TextField::refresh() {
  const bool placeholder = showsPlaceholder();
  const std::string shown = displayedText();
  label_->setText(shown);
  label_->setFont(font_);
  label_->setFontSize(size_);
  label_->setColor(placeholder ? Color{color_.r, color_.g, color_.b, color_.a * 0.45f} : color_);

  TTF_Font* f = measureFont(font_, size_);
  // Without a font the line height is estimated as 1.2 times the size, so the caret still has a
  // height.
  const float lineH = f ? TTF_FontHeight(f) / std::max(1.f, textures().pixelScale()) : size_ * 1.2f;
  const float full = measure(shown);
  // Where the caret sits in the shown text: inside the composition while composing.
  const int caretShown = placeholder ? 0 : caret_ + compCursor_ * !composition_.empty();
  const float caretX = placeholder ? 0 : measure(shown.substr(0, offsetOf(shown, caretShown)));
  float ox = 0;
  // The 2 units held back are the width of the caret bar, which must still fit after the last
  // character.
  if (full <= w_ - 2) {
    scroll_ = 0;
    ox = align_ == TextAlign::Center  ? (w_ - full) / 2
         : align_ == TextAlign::Right ? w_ - 2 - full
                                      : 0;
    if (placeholder) ox = std::max(0.f, ox);
  } else {
    // Longer than the field: slide it so the caret stays in view.
    scroll_ = std::clamp(scroll_, caretX - (w_ - 2), caretX);
    // The old scroll_ is kept as far as possible, so the text slides only when the caret would
    // leave the view. With w_ 102, scroll_ 0 and the caret at 250, the first clamp gives 150. This
    // second one stops at the text's end: for a width of 280 the most is 180, so 150 stays.
    scroll_ = std::clamp(scroll_, 0.f, full - (w_ - 2));
    ox = -scroll_;
  }
  label_->setPosition(ox, h_ / 2);

  const bool focused = hasFocus();
  // In an empty field the caret stands where typed text would begin under the chosen alignment,
  // not at the edge of the placeholder.
  const float cx = placeholder ? (align_ == TextAlign::Center  ? w_ / 2
                                  : align_ == TextAlign::Right ? w_ - 2
                                                               : 0)
                               : ox + caretX;
  caretBar_->setSize(2, lineH);
  // The bar is centred on the boundary, then kept inside the box so that it is not cut off at
  // either end.
  caretBar_->setPosition(std::clamp(cx - 1, 0.f, std::max(0.f, w_ - 2)), (h_ - lineH) / 2);
  const auto [s0, s1] = selection();
  caretBar_->setVisible(focused && s0 == s1);

  if (focused && s0 != s1 && !placeholder) {
    const float a = ox + measure(shown.substr(0, offsetOf(shown, s0)));
    const float b = ox + measure(shown.substr(0, offsetOf(shown, s1)));
    selectionBox_->setSize(b - a, lineH);
    selectionBox_->setPosition(a, (h_ - lineH) / 2);
    selectionBox_->setVisible(true);
  } else {
    selectionBox_->setVisible(false);
  }

  if (!composition_.empty()) {
    // The composition starts at the caret, so with the caret at 2 and three composed characters
    // the line runs from boundary 2 to boundary 5 of the shown text.
    const float a = ox + measure(shown.substr(0, offsetOf(shown, caret_)));
    const float b =
        ox + measure(shown.substr(0, offsetOf(shown, caret_ + countChars(composition_))));
    underline_->setSize(std::max(0.f, b - a), 1.5f);
    underline_->setPosition(a, (h_ + lineH) / 2 - 1.5f);
    underline_->setVisible(true);
  } else {
    underline_->setVisible(false);
  }
}

void TextField::draw(Renderer& r, float parentAlpha) const {
  // The clip must stay in scope until Group::draw returns, because a label longer than the field
  // extends beyond the box. If nothing of the box is visible, drawing is skipped.
  ClipScope clip(r, *this, {0, 0, w_, h_});
  if (clip.empty()) return;
  Group::draw(r, parentAlpha);
}

}  // namespace engine

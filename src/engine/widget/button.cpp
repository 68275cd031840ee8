// Push buttons; see button.h.
#include "engine/widget/button.h"

#include <algorithm>
#include <cmath>

#include "engine/display/shapes.h"
#include "engine/widget/scrollview.h"

namespace engine {
namespace {
// A finger that travels this far along a scroll view's free axis was scrolling, not pressing.
constexpr float kScrollHandOver = 12;
}  // namespace

const char* buttonPhaseName(ButtonPhase p) {
  switch (p) {
    case ButtonPhase::Press:
      return "press";
    case ButtonPhase::Moved:
      return "moved";
    case ButtonPhase::Release:
      return "release";
    case ButtonPhase::Cancel:
      return "cancel";
  }
  // Reached only by a value outside the four enumerators, so the caller still gets a valid string.
  return "?";
}

// Settles the box size first, because the hit area, the pictures and the label position all depend
// on it. Children go in as hit area, pictures, label.
std::shared_ptr<PushButton> PushButton::create(const ButtonOptions& o) {
  std::shared_ptr<PushButton> b(new PushButton());
  b->id_ = o.id;
  b->align_ = o.labelAlign;
  b->color_ = o.labelColor;
  b->overColor_ = o.labelOverColor;
  b->onPress_ = o.onPress;
  b->onRelease_ = o.onRelease;
  b->onEvent_ = o.onEvent;
  b->name = o.id.empty() ? "button" : o.id;

  if (o.defaultTexture) {
    b->normal_ = Image::fromTexture(o.defaultTexture);
  } else if (!o.defaultFile.empty()) {
    b->normal_ = Image::create(o.base, o.defaultFile);
  }
  if (o.overTexture) {
    b->over_ = Image::fromTexture(o.overTexture);
  } else if (!o.overFile.empty()) {
    b->over_ = Image::create(o.base, o.overFile);
  }
  b->label_ = Text::create(o.label, o.font, o.fontSize > 0 ? o.fontSize : 12);
  b->label_->setColor(o.labelColor);
  b->label_->setHitTestable(false);

  float w = o.width, h = o.height;
  // Each side falls back on its own: width 200 and height 0 with a 64 by 40 picture give a 200 by
  // 40 box, to which both pictures are then stretched. An empty picture counts as none, so the
  // label is measured instead.
  if (w <= 0 || h <= 0) {
    const bool picture = b->normal_ && !b->normal_->isEmpty();
    if (w <= 0) w = picture ? b->normal_->width() : b->label_->width();
    if (h <= 0) h = picture ? b->normal_->height() : b->label_->height();
  }
  b->w_ = std::max(0.f, w);
  b->h_ = std::max(0.f, h);

  // The whole box takes touches, also where a picture is clear or a label has no glyphs.
  b->hitArea_ = Rectangle::create(b->w_, b->h_);
  b->hitArea_->setAnchor(0, 0);
  b->hitArea_->setFillColor({0, 0, 0, 0});
  b->Group::insert(b->hitArea_);
  for (const ImagePtr& img : {b->normal_, b->over_}) {
    if (!img) continue;
    img->setAnchor(0, 0);
    img->setSize(b->w_, b->h_);
    img->setHitTestable(false);
    b->Group::insert(img);
  }
  b->Group::insert(b->label_);
  b->placeLabel();
  b->show(false);

  PushButton* raw = b.get();  // the handler lives in the button: no ownership cycle
  b->setTouchHandler([raw](const TouchEvent& e) { return raw->onTouch(e); });
  return b;
}

// The same fraction serves as anchor and position, so the label's matching edge meets the box's:
// Right in a box 200 wide gives anchor 1 at x 200.
void PushButton::placeLabel() {
  const float ax = align_ == TextAlign::Left ? 0.f : align_ == TextAlign::Right ? 1.f : 0.5f;
  label_->setAnchor(ax, 0.5f);
  label_->setPosition(ax * w_, h_ / 2);
}

void PushButton::setLabel(const std::string& text) { label_->setText(text); }
const std::string& PushButton::label() const { return label_->text(); }

// A press ended here sends no Cancel event. If the button is enabled again with the finger still
// down, that finger is ignored, since touchId_ is empty.
void PushButton::setEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (!on && touchId_) {
    // Disabled under the finger: the press ends without a release.
    touchId_.reset();
    show(false);
  }
}

// Exactly one existing picture is visible at a time; a pressed picture that is absent or empty
// leaves the normal one showing.
void PushButton::show(bool pressed) {
  pressed_ = pressed;
  const bool hasOver = over_ && !over_->isEmpty();
  if (normal_) normal_->setVisible(!pressed || !hasOver);
  if (over_) over_->setVisible(pressed && hasOver);
  label_->setColor(pressed ? overColor_ : color_);
}

bool PushButton::inside(float cx, float cy) const {
  const Point p = contentToLocal(cx, cy);
  return p.x >= 0 && p.y >= 0 && p.x <= w_ && p.y <= h_;
}

// Moved and Cancel reach onEvent alone. The result of onPress or onRelease is dropped.
void PushButton::emit(ButtonPhase phase, const TouchEvent& e, bool in) {
  ButtonEvent be;
  be.phase = phase;
  be.id = id_;
  be.x = e.x;
  be.y = e.y;
  be.inside = in;
  be.target = this;
  // Copies: a handler may replace the handlers or remove the button.
  auto onEvent = onEvent_;
  if (onEvent && onEvent(be)) return;
  auto specific = phase == ButtonPhase::Press     ? onPress_
                  : phase == ButtonPhase::Release ? onRelease_
                                                  : nullptr;
  if (specific) specific(be);
}

bool PushButton::onTouch(const TouchEvent& e) {
  if (!enabled_) return false;
  switch (e.phase) {
    case TouchPhase::Began:
      if (touchId_) return true;  // one finger presses
      touchId_ = e.id;
      input().setFocus(this, e.id);
      show(true);
      emit(ButtonPhase::Press, e, true);
      return true;
    case TouchPhase::Moved: {
      // An empty touchId_ differs from every id, so the rest of a touch that was already given up
      // is swallowed here.
      if (touchId_ != e.id) return true;
      if (ScrollView* sv = enclosingScrollView(*this)) {
        // In a scrolling list a drag scrolls: the press is cancelled and the list takes over.
        const float dx = std::fabs(e.x - e.xStart), dy = std::fabs(e.y - e.yStart);
        const Point free = sv->scrollableAxes();
        // Measured from where the touch began, so slow drags add up. With free at (0, 1), 40
        // sideways counts as 0, while 13 down passes the limit of 12.
        if (dx * free.x > kScrollHandOver || dy * free.y > kScrollHandOver) {
          // The press is fully ended before the view takes the finger. takeFocus starts its drag
          // at this event's position, so the content does not jump by the distance already
          // travelled.
          touchId_.reset();
          show(false);
          emit(ButtonPhase::Cancel, e, false);
          sv->takeFocus(e);
          return true;
        }
      }
      const bool in = inside(e.x, e.y);
      // Sliding off only changes the look; touchId_ stays, so sliding back shows the press again.
      if (in != pressed_) show(in);
      emit(ButtonPhase::Moved, e, in);
      return true;
    }
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
      if (touchId_ != e.id) return true;
      // Cleared before the handlers run, so one that disables the button finds no press left to
      // end.
      touchId_.reset();
      // Lifting outside the box and a cancelled touch both report Cancel.
      const bool in = e.phase == TouchPhase::Ended && inside(e.x, e.y);
      show(false);
      emit(in ? ButtonPhase::Release : ButtonPhase::Cancel, e, in);
      return true;
    }
  }
  return true;
}

// Forgets the finger without sending Cancel.
void PushButton::onRemoved() {
  Group::onRemoved();
  touchId_.reset();
  pressed_ = false;
}

}  // namespace engine

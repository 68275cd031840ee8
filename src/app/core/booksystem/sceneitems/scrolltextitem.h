// The scroll-text item of tale scenes: the scene's text in a scrolling window that moves up
// in step with the narration, so the last lines arrive as the voice ends. The reader may drag
// it; on letting go it glides back to where the voice has got to. The reading mode decides
// whether the voice plays, whether the text moves by itself and whether the tale moves on.
#pragma once

#include <optional>
#include <string>

#include "app/core/booksystem/sceneitem.h"
#include "engine/core/events.h"
#include "engine/display/image.h"
#include "engine/display/text.h"
#include "engine/widget/scrollview.h"

namespace fabula {

class ScrollTextItem : public SceneItem {
 public:
  // Who moves the text: nobody (the reader, if anyone), the narration's clock, or the glide
  // back to the clock's position after a drag (asked for, then running).
  enum class AutoScroll { Off, On, ToRecover, Recovering };

  struct MovementParameters {
    double toMove = 0;  // how far the text scrolls from rest to its end
    AutoScroll autoScroll = AutoScroll::Off;
    double pixelsPerMs = 0;  // toMove spread over the narration
    double initialTime = 0;  // the clock when the narration started
    double duration = 0;     // the narration's length in ms
    bool finished = false;   // reached the end or stopped; stays so
  };

  ScrollTextItem() : SceneItem("scrolltext") {}

  engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                          const std::string& resourcesPath, engine::Folder basePath,
                          const SceneItemPtr& parent) override;
  // The window, the narration's preload and the text; sets toMove.
  void createParagraph(const XmlNode& element, const std::string& resourcesPath);
  // Starts the narration and the scrolling as the reading mode says.
  void reset();
  // Silences the narration and ends the scrolling for good.
  void stop();
  // The reader's touch on the text: they hold it while touching, the clock has it after.
  bool scrollListener(const engine::ScrollEvent& event);
  void onEnterFrame(const engine::FrameEvent& event);
  void destroy() override;

  // Where the content rests before it moves, and where the scroll button's track begins
  // and ends.
  static constexpr double kRestPosition = 20;
  static constexpr double kButtonTop = 16, kButtonBottom = 170;
  static constexpr double kRecoverMs = 300;
  // Without narration, autoplay leaves this long to read: about 15 letters a second.
  static constexpr double kReadingLettersPerSecond = 15;
  static constexpr double kMinimumReadingMs = 4000;

  // The scroll button's y for a content position (16 at rest, 170 at the end, never beyond).
  static double scrollButtonY(double contentY, double toMove);
  // Time to read a text alone, in ms.
  static double readingTimeMs(const std::string& text);

  engine::GroupPtr pGroup;  // pDisplayGroup as a group
  engine::ScrollViewPtr pScrollView;
  std::optional<std::string> pSpeech;
  engine::ImagePtr pScrollBar;
  engine::ImagePtr pScrollLine;
  engine::TextPtr pParagraph;
  engine::ListenerHandle pEnterFrameCallback = 0;
  MovementParameters pMovementParameters;
  // Autoplay without narration: the clock time at which the tale moves on.
  std::optional<double> pReadingDeadline;

 private:
  double now() const;
  double endPosition() const;
  // A narration that can set the pace: loaded, with a length.
  std::optional<double> narrationLength() const;
  void startRecovering();
  void reachEnd();
};

}  // namespace fabula

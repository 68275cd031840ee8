// The scroll-text item of tale scenes: the scene's text in a scrolling window that moves up
// in step with the narration, so the last lines arrive as the voice ends. The reader may drag
// it; on letting go it glides back to where the voice has got to. The reading mode decides
// whether the voice plays, whether the text moves by itself and whether the tale moves on.
// Read aloud in the text's own language, the sentence being heard is lit and a tapped
// sentence is read again.
#pragma once

#include <optional>
#include <string>

#include "app/core/booksystem/sceneitem.h"
#include "app/core/booksystem/sentencetimings.h"
#include "engine/core/events.h"
#include "engine/display/image.h"
#include "engine/display/paragraph.h"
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
  // Reads one sentence again, from its start to its end; the text scrolls to it and follows.
  // In autoplay the reading then goes on from the sentence the tap interrupted.
  void playSentence(size_t sentence);
  // Sentences are lit and can be tapped: the text and the voice share a language and the
  // mode reads aloud.
  bool readsAlong() const { return pTimings.has_value(); }

  // Where the content rests before it moves, and where the scroll button's track begins
  // and ends.
  static constexpr double kRestPosition = 20;
  static constexpr double kButtonTop = 16, kButtonBottom = 170;
  static constexpr double kRecoverMs = 300;
  // Without narration, autoplay leaves this long to read: about 15 letters a second.
  static constexpr double kReadingLettersPerSecond = 15;
  static constexpr double kMinimumReadingMs = 4000;
  // A tapped sentence read in autoplay: the pause before the reading goes on.
  static constexpr double kResumePauseMs = 500;
  // A timing file more than this far from its narration's length describes another one.
  static constexpr double kTimingsToleranceMs = 250;
  // The sentence being heard: a marker-yellow band behind a deeper ink. Opaque, so the
  // bands of its lines meet without a seam.
  static constexpr engine::Color kLitBackground{1.0f, 0.87f, 0.5f, 1.0f};
  static constexpr engine::Color kLitInk{0.16f, 0.13f, 0.31f, 1.0f};

  // The scroll button's y for a content position (16 at rest, 170 at the end, never beyond).
  static double scrollButtonY(double contentY, double toMove);
  // Time to read a text alone, in ms.
  static double readingTimeMs(const std::string& text);

  engine::GroupPtr pGroup;  // pDisplayGroup as a group
  engine::ScrollViewPtr pScrollView;
  std::optional<std::string> pSpeech;
  engine::ImagePtr pScrollBar;
  engine::ImagePtr pScrollLine;
  engine::ParagraphPtr pParagraph;
  engine::ListenerHandle pEnterFrameCallback = 0;
  MovementParameters pMovementParameters;
  // Autoplay without narration: the clock time at which the tale moves on.
  std::optional<double> pReadingDeadline;
  // Read-along: the narration's sentences (when they can be shown), the speed it was loaded
  // at (its times are the file's divided by it) and the sentence lit now.
  std::optional<SentenceTimings> pTimings;
  double pVoiceSpeed = 1;
  std::optional<size_t> pLitSentence;
  // After a tapped sentence: the time since initialTime where the text stops, and in
  // autoplay the place in the narration the reading goes on from.
  std::optional<double> pHoldAt;
  std::optional<double> pResumeFrom;

 private:
  double now() const;
  double endPosition() const;
  // A narration that can set the pace: loaded, with a length.
  std::optional<double> narrationLength() const;
  void startRecovering();
  void reachEnd();
  // The timings beside the narration, kept when they match the text shown.
  void loadTimings(const std::string& text);
  bool onParagraphTap(const engine::TouchEvent& event);
  void light(std::optional<size_t> sentence);
  // Lights the sentence the narration is at; ends a tapped sentence's reading.
  void followNarration();
};

}  // namespace fabula

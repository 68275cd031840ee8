// Scroll-text item: building the window and its text, pacing the scroll by the narration's
// clock, handing the text to the reader and back, and the scroll button that follows it.
#include "app/core/booksystem/sceneitems/scrolltextitem.h"

#include <algorithm>
#include <cmath>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/config.h"
#include "app/core/booksystem/soundmanager.h"
#include "app/globals.h"
#include "app/util/boundednumber.h"
#include "app/util/localize.h"
#include "app/util/tablehelper.h"
#include "app/util/xmlparser.h"
#include "engine/core/log.h"
#include "engine/display/shapes.h"
#include "engine/input/input.h"
#include "engine/runtime/runtime.h"

namespace fabula {
namespace {

constexpr const char* kTag = "[Scroll Text] - ";
constexpr const char* kScrollLine = "resource/talescreenui/scrollline.png";
constexpr const char* kScrollButton = "resource/talescreenui/scrollbutton.png";
constexpr float kIndicatorX = 719;
constexpr float kLineWidth = 5, kLineHeight = 164, kLineY = 85;
constexpr float kButtonWidth = 11, kButtonHeight = 38;
constexpr float kPadding = 20;  // above and below the text in the window

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

float num(const XmlNode& el, const char* key, double fallback = 0) {
  return static_cast<float>(boundedAttr(el, key).value_or(fallback));
}

std::string taleMode() { return gConfig ? gConfig->pTaleMode : std::string("readit"); }

// Reading alone plays no narration, so it is not worth stretching.
double voiceSpeed() {
  if (!gConfig || gConfig->pTaleMode == "readbymyself") return 1;
  return gConfig->getVoiceSpeed();
}

std::string voiceLanguage() {
  if (gConfig) return gConfig->getVoiceLanguage();
  return _ ? _->pCurrentLanguage : std::string();
}

}  // namespace

double ScrollTextItem::scrollButtonY(double contentY, double toMove) {
  // Nothing to scroll: the button stays at the top of its track.
  if (!(toMove > 0) || !std::isfinite(contentY)) return kButtonTop;
  const double y = kButtonTop + (kButtonBottom - kButtonTop) / toMove * (kRestPosition - contentY);
  return std::clamp(y, kButtonTop, kButtonBottom);
}

double ScrollTextItem::readingTimeMs(const std::string& text) {
  size_t letters = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) == 0x80) continue;  // the rest of a UTF-8 sequence
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') continue;
    ++letters;
  }
  return std::max(kMinimumReadingMs, letters * 1000.0 / kReadingLettersPerSecond);
}

engine::ObjectPtr ScrollTextItem::build(const std::string& id, const XmlNodePtr& element,
                                        const std::string& resourcesPath, engine::Folder,
                                        const SceneItemPtr& parent) {
  pId = id;
  pItemXML = element;
  pParentItem = parent;
  pGroup = engine::Group::create();
  pGroup->setAnchorChildren(true);
  pDisplayGroup = pGroup;
  if (element) createParagraph(*element, resourcesPath);
  if (element) pGroup->setPosition(num(*element, "@left"), num(*element, "@top"));

  // The group is anchored on its children's bounds; this empty box spans the button's whole
  // run, so the moving button never shifts the item as it scrolls.
  auto track = engine::Rectangle::create(kButtonWidth, kButtonBottom - kButtonTop + kButtonHeight);
  track->setPosition(kIndicatorX, static_cast<float>(kButtonTop + kButtonBottom) / 2);
  track->setVisible(false);
  track->setHitTestable(false);
  pGroup->insert(0, track);

  // The indicator is part of the app, not of the tale.
  pScrollLine =
      engine::Image::create(engine::Folder::Resource, kScrollLine, kLineWidth, kLineHeight);
  pScrollLine->setPosition(kIndicatorX, kLineY);
  pGroup->insert(pScrollLine);
  pScrollBar =
      engine::Image::create(engine::Folder::Resource, kScrollButton, kButtonWidth, kButtonHeight);
  pScrollBar->setPosition(kIndicatorX, static_cast<float>(kButtonTop));
  pGroup->insert(pScrollBar);
  return pGroup;
}

void ScrollTextItem::createParagraph(const XmlNode& element, const std::string&) {
  const float height = std::max(0.f, num(element, "@height"));
  engine::ScrollViewOptions options;
  options.width = num(element, "@width");
  options.height = height;
  options.horizontalScrollDisabled = true;
  options.topPadding = options.bottomPadding = kPadding;
  options.hideScrollBar = true;
  std::weak_ptr<SceneItem> self = weak_from_this();
  options.listener = [self](const engine::ScrollEvent& e) {
    auto item = std::static_pointer_cast<ScrollTextItem>(self.lock());
    return item ? item->scrollListener(e) : true;
  };
  pScrollView = engine::ScrollView::create(options);
  pScrollView->setPosition(0, 0);
  pGroup->insert(pScrollView);

  if (auto speech = element.childValue("speech"); speech && !speech->empty()) {
    pSpeech = *speech;
    pVoiceSpeed = voiceSpeed();
    if (gSoundManager && gBookManager)
      gSoundManager->preload(
          *pSpeech, gBookManager->pResourcesPath + "sound/" + voiceLanguage() + "/" + *pSpeech,
          std::nullopt, pVoiceSpeed);
  }

  const XmlNode* paragraph = element.first("paragraph");
  if (!paragraph) {
    engine::log(std::string(kTag) + "Error: scroll text without a paragraph: " + pId);
    return;
  }
  // In a tale scene the current language is the text language.
  const std::string text =
      replaceAll(_ ? _->getTranslationFromXML(*paragraph) : std::string(), "{linebreak}", "\n");
  pParagraph = engine::Paragraph::create(text, paragraph->attr("@font").value_or("System"),
                                         num(*paragraph, "@fontsize", 14),
                                         num(*paragraph, "@width"), engine::TextAlign::Left);
  pParagraph->setAnchor(0, 0);
  pParagraph->setPosition(num(*paragraph, "@left") + kPadding, num(*paragraph, "@top"));
  const RGB c = hex2rgb(paragraph->attr("@color").value_or(""));
  pParagraph->setColor({c.r, c.g, c.b, 1});
  pMovementParameters.toMove = pParagraph->height() - height / 1.5;
  pScrollView->insert(pParagraph);
  loadTimings(text);

  // The text starts at rest inside the top padding. The reader's drag ends where the
  // narration ends, with the last line two thirds down the window.
  pScrollView->setScrollHeight(
      static_cast<float>(height - 2 * kPadding + std::max(0.0, pMovementParameters.toMove)));
  pScrollView->scrollToPosition({.y = static_cast<float>(kRestPosition)});
}

double ScrollTextItem::now() const { return engine::runtime().clock().nowMs(); }

double ScrollTextItem::endPosition() const {
  const auto& m = pMovementParameters;
  return kRestPosition - m.pixelsPerMs * m.duration;
}

std::optional<double> ScrollTextItem::narrationLength() const {
  if (!pSpeech || !gSoundManager) return std::nullopt;
  const auto ms = gSoundManager->getDuration(*pSpeech);
  if (!ms || !(*ms > 0) || !std::isfinite(*ms)) return std::nullopt;
  return ms;
}

void ScrollTextItem::reset() {
  if (!pGroup) return;  // destroyed
  if (!pEnterFrameCallback) {
    std::weak_ptr<SceneItem> self = weak_from_this();
    pEnterFrameCallback = engine::runtime().frameListeners().add(
        [self](const engine::FrameEvent& e) {
          if (auto item = std::static_pointer_cast<ScrollTextItem>(self.lock()))
            item->onEnterFrame(e);
        },
        engine::Lifetime(pDisplayGroup));
  }
  auto& m = pMovementParameters;
  m.autoScroll = AutoScroll::On;
  pReadingDeadline.reset();
  pHoldAt.reset();
  pResumeFrom.reset();
  light(std::nullopt);
  const std::string mode = taleMode();
  if (mode == "readbymyself") {
    m.autoScroll = AutoScroll::Off;
  } else if (pSpeech && gSoundManager) {
    gSoundManager->playVoiceOff(*pSpeech);
  }
  if (m.autoScroll != AutoScroll::On) return;

  m.initialTime = now();
  if (const auto length = narrationLength()) {
    m.duration = *length;
    // Timings made for another recording would light the wrong sentences.
    if (pTimings && std::fabs(*length * pVoiceSpeed - pTimings->durationMs) > kTimingsToleranceMs) {
      engine::log(std::string(kTag) + "Error: the sentence timings of " + *pSpeech +
                  " are for a narration of " + std::to_string(std::lround(pTimings->durationMs)) +
                  " ms; no sentence is lit");
      pTimings.reset();
      if (pParagraph) {
        pParagraph->setSentences({});
        pParagraph->setTapHandler(nullptr);
      }
    }
    // A text that already fits keeps still and only waits for the voice to end.
    m.pixelsPerMs = m.toMove > 0 ? m.toMove / m.duration : 0;
    return;
  }
  // No voice to keep pace with: the text stays with the reader.
  if (pSpeech) engine::log(std::string(kTag) + "Error: narration not available: " + *pSpeech);
  m.autoScroll = AutoScroll::Off;
  m.duration = 0;
  m.pixelsPerMs = 0;
  if (mode == "autoplay" && !m.finished)
    pReadingDeadline = m.initialTime + readingTimeMs(pParagraph ? pParagraph->text() : "");
}

void ScrollTextItem::stop() {
  if (gSoundManager) gSoundManager->stopVoiceOff();
  pMovementParameters.finished = true;
  pMovementParameters.autoScroll = AutoScroll::Off;
  pReadingDeadline.reset();
  pHoldAt.reset();
  pResumeFrom.reset();
  light(std::nullopt);
}

bool ScrollTextItem::scrollListener(const engine::ScrollEvent& event) {
  auto& m = pMovementParameters;
  switch (event.phase) {
    case engine::ScrollPhase::Began:
      m.autoScroll = AutoScroll::Off;
      break;
    case engine::ScrollPhase::Moved:
      break;
    case engine::ScrollPhase::Ended:
      // Only a narration gives a place to return to.
      if (!m.finished && taleMode() != "readbymyself" && m.duration > 0)
        m.autoScroll = AutoScroll::ToRecover;
      break;
  }
  return true;
}

void ScrollTextItem::reachEnd() {
  auto& m = pMovementParameters;
  if (m.finished) return;
  // Marked first, so the tale moves on once even if moving on calls back into the item.
  m.finished = true;
  if (taleMode() == "autoplay" && gBookManager) gBookManager->gotoNextScene();
}

void ScrollTextItem::startRecovering() {
  auto& m = pMovementParameters;
  m.autoScroll = AutoScroll::Recovering;
  // Aim at where the narration will be when the glide lands, and not past the end, so the
  // text carries on from there without a jump.
  double arrival = now() - m.initialTime + kRecoverMs;
  if (pHoldAt) arrival = std::min(arrival, *pHoldAt);
  const double target = std::max(endPosition(), kRestPosition - m.pixelsPerMs * arrival);
  std::weak_ptr<SceneItem> self = weak_from_this();
  pScrollView->scrollToPosition(
      {.y = static_cast<float>(target), .time = kRecoverMs, .onComplete = [self] {
         auto item = std::static_pointer_cast<ScrollTextItem>(self.lock());
         // A stop or a new touch meanwhile keeps the text where they left it.
         if (item && item->pMovementParameters.autoScroll == AutoScroll::Recovering)
           item->pMovementParameters.autoScroll = AutoScroll::On;
       }});
}

void ScrollTextItem::onEnterFrame(const engine::FrameEvent&) {
  if (!pScrollView) return;
  auto& m = pMovementParameters;
  if (m.autoScroll == AutoScroll::On) {
    double elapsed = now() - m.initialTime;
    // After a tapped sentence the text waits where that sentence ends.
    if (pHoldAt) elapsed = std::min(elapsed, *pHoldAt);
    double target = kRestPosition - m.pixelsPerMs * elapsed;
    // Past the end exactly when the narration is over, also for a text that keeps still.
    if (!pHoldAt && elapsed > m.duration) {
      target = endPosition();
      reachEnd();
    }
    if (pScrollView) pScrollView->scrollToPosition({.y = static_cast<float>(target)});
  } else if (m.autoScroll == AutoScroll::ToRecover) {
    startRecovering();
  }
  if (pReadingDeadline && now() >= *pReadingDeadline) {
    pReadingDeadline.reset();
    reachEnd();
  }
  followNarration();
  if (pScrollView && pScrollBar)
    pScrollBar->setY(
        static_cast<float>(scrollButtonY(pScrollView->getContentPosition().y, m.toMove)));
}

void ScrollTextItem::loadTimings(const std::string& text) {
  pTimings.reset();
  if (!pSpeech || !pParagraph || !gBookManager || taleMode() == "readbymyself") return;
  // The timings belong to the voice's own text; under a text in another language no
  // sentence corresponds, so nothing is lit.
  const std::string voice = voiceLanguage();
  if (!_ || _->pCurrentLanguage != voice) return;
  const std::string path =
      gBookManager->pResourcesPath + "sound/" + voice + "/" + timingsFileFor(*pSpeech);
  auto timings = loadSentenceTimings(gBookManager->pBasePath, path);
  if (!timings) return;
  auto ranges = timings->byteRanges(text);
  if (!ranges) {
    engine::log(std::string(kTag) + "Error: the sentence timings " + path +
                " do not match the text of " + pId + "; no sentence is lit");
    return;
  }
  pParagraph->setSentences(std::move(*ranges));
  pTimings = std::move(timings);
  std::weak_ptr<SceneItem> self = weak_from_this();
  pParagraph->setTapHandler([self](const engine::TouchEvent& e) {
    auto item = std::static_pointer_cast<ScrollTextItem>(self.lock());
    return item && item->onParagraphTap(e);
  });
}

bool ScrollTextItem::onParagraphTap(const engine::TouchEvent& event) {
  if (!pTimings || !pParagraph) return false;
  if (gConfig && !gConfig->getVoiceOn()) return false;  // the voice is off: nothing to hear
  const engine::Point p = pParagraph->contentToLocal(event.x, event.y);
  const auto sentence = pParagraph->sentenceAt(p.x, p.y);
  if (!sentence) return false;
  playSentence(*sentence);
  return true;
}

void ScrollTextItem::playSentence(size_t sentence) {
  auto& m = pMovementParameters;
  if (!pTimings || !pSpeech || !gSoundManager || !pScrollView) return;
  if (sentence >= pTimings->sentences.size() || !(m.duration > 0)) return;
  const SentenceTiming& s = pTimings->sentences[sentence];
  const double from = s.startMs / pVoiceSpeed;
  const double to = std::min(m.duration, s.endMs / pVoiceSpeed);
  // Autoplay goes on afterwards from the start of the sentence the tap cut short.
  if (taleMode() == "autoplay" && !m.finished && !pResumeFrom) {
    const auto at = gSoundManager->getVoiceOffPosition(*pSpeech);
    const double heard = at ? *at : std::clamp(now() - m.initialTime, 0.0, m.duration);
    const auto cut = pTimings->sentenceAt(heard * pVoiceSpeed);
    pResumeFrom = cut ? pTimings->sentences[*cut].startMs / pVoiceSpeed : 0;
  }
  gSoundManager->playVoiceOffPart(*pSpeech, from, to);
  pReadingDeadline.reset();
  m.initialTime = now() - from;
  pHoldAt = to;
  m.autoScroll = AutoScroll::ToRecover;
  light(sentence);
}

void ScrollTextItem::light(std::optional<size_t> sentence) {
  if (sentence == pLitSentence || !pParagraph) return;
  if (pLitSentence) pParagraph->setSentenceStyle(*pLitSentence, {});
  if (sentence) pParagraph->setSentenceStyle(*sentence, {kLitInk, kLitBackground});
  pLitSentence = sentence;
}

void ScrollTextItem::followNarration() {
  if (!pTimings || !pSpeech || !gSoundManager) return;
  auto& m = pMovementParameters;
  if (pHoldAt && pResumeFrom && now() - m.initialTime >= *pHoldAt + kResumePauseMs) {
    const double from = *pResumeFrom;
    pHoldAt.reset();
    pResumeFrom.reset();
    gSoundManager->playVoiceOffPart(*pSpeech, from, m.duration);
    m.initialTime = now() - from;
    // A reader holding the text keeps it; letting go brings it back to the voice.
    if (m.autoScroll != AutoScroll::Off) m.autoScroll = AutoScroll::ToRecover;
  }
  std::optional<size_t> heard;
  if (const auto at = gSoundManager->getVoiceOffPosition(*pSpeech))
    heard = pTimings->sentenceAt(*at * pVoiceSpeed);
  light(heard);
}

void ScrollTextItem::destroy() {
  if (pEnterFrameCallback) engine::runtime().frameListeners().remove(pEnterFrameCallback);
  pEnterFrameCallback = 0;
  pReadingDeadline.reset();
  if (pGroup) {
    while (pGroup->numChildren() > 0) {
      const engine::ObjectPtr child = pGroup->child(pGroup->numChildren() - 1);
      child->removeSelf();
    }
    pGroup->removeSelf();
  }
  pScrollBar.reset();
  pScrollLine.reset();
  pParagraph.reset();
  pScrollView.reset();
  pGroup.reset();
  pDisplayGroup.reset();
}

}  // namespace fabula

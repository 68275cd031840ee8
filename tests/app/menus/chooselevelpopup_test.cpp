// The level popup: the level table and slider mapping, the four snap sounds of a slow drag,
// the level saved on every move, the knob's stops, reopening at the stored level, the sideways
// slider, and "play" handing puzzle and grid to the cutter with its usage event, once.
#include "app/scenes/chooselevelpopup.h"

#include <gtest/gtest.h>

#include "app/core/booksystem/scenelayer.h"
#include "support.h"

namespace {

using fabula::ChooseLevelPopup;

// Stands in for the piece cutter: keeps what it was given.
class FakeCutter : public engine::Scene {
 public:
  // Keeps a copy of the parameters, so a test can look at them after the scene change is over.
  void create(const engine::SceneParams& params) override { received = params; }
  engine::SceneParams received;
};

class LevelPopupTest : public menutest::MenuTest {
 protected:
  // Can be called twice in one test: the harness and the scene below are set up only the first
  // time, and a second call just shows the popup again. It returns with the entrance finished, so
  // positions read afterwards are at rest.
  void open(engine::SceneParams params, int w = 750, int h = 1334) {
    if (!harness) start(w, h);
    scenes().registerScene<FakeCutter>("puzzlecreator");
    if (scenes().getSceneName("current").empty()) {
      scenes().registerScene("below", [] { return std::make_shared<engine::Scene>(); });
      scenes().gotoScene("below");
      harness->frame();
    }
    scenes().showOverlay(
        "chooselevelpopup",
        engine::SceneOptions{.effect = "fade", .time = 200, .params = params, .isModal = true});
    harness->wait(1300);  // fade and entrance
    popup = std::dynamic_pointer_cast<ChooseLevelPopup>(scenes().getScene("chooselevelpopup"));
    ASSERT_TRUE(popup);
  }
  void open(int puzzle) {
    engine::SceneParams p;
    p.set("puzzleId", puzzle);
    open(p);
  }
  // The id must exist in the popup's layer; the result of the lookup is used without a check.
  engine::ObjectPtr part(const std::string& id) {
    return popup->sceneLayer()->getItemById(id)->item->pDisplayGroup;
  }
  // In panel units, where the track runs from 314 to 630 whatever the size or turn of the panel.
  // knob() gives the same knob in canvas coordinates, which is what taps and drags need.
  float knobX() { return part("sliderbutton")->x(); }
  engine::Point knob() { return canvasPoint(part("sliderbutton")); }

  std::shared_ptr<ChooseLevelPopup> popup;
};

TEST(LevelMapping, TheTableTheKnobStopsAndTheLevelTexts) {
  // With f = (x - 314) / 316, level 1 rests at f = 0 and levels 2 to 5 at f = level / 5, for
  // example 314 + 0.4 * 316 = 440.4 for level 2. These stops lie inside their level's range and
  // not on its border, so a stored level maps back to itself. The texts give rows first: "6x4" is
  // 24 pieces.
  const int pieces[] = {4, 9, 16, 24, 35};
  const char* texts[] = {"2x2", "3x3", "4x4", "6x4", "7x5"};
  const double knob[] = {314, 440.4, 503.6, 566.8, 630};
  for (int l = 1; l <= 5; ++l) {
    SCOPED_TRACE(l);
    EXPECT_EQ(ChooseLevelPopup::level(l).pieces(), pieces[l - 1]);
    EXPECT_EQ(ChooseLevelPopup::levelText(l), texts[l - 1]);
    EXPECT_NEAR(ChooseLevelPopup::knobXForLevel(l), knob[l - 1], 1e-9);
    EXPECT_EQ(ChooseLevelPopup::levelForKnobX(knob[l - 1]), l)
        << "a stored level reopens as itself";
  }
  // f = 0.25, 0.5, 0.75 begin levels 2, 3, 4; level 5 only at the right stop.
  struct Case {
    // Each border is tested from both sides: 314 + 0.25 * 316 = 393 is already level 2 and 392.9
    // is still level 1. Positions outside the track, 300 and 700, count as the nearest end.
    double x;
    int level;
  } cases[] = {{300, 1},   {314, 1}, {392.9, 1}, {393, 2}, {471.9, 2}, {472, 3},
               {550.9, 3}, {551, 4}, {629.9, 4}, {630, 5}, {700, 5}};
  for (const auto& c : cases) EXPECT_EQ(ChooseLevelPopup::levelForKnobX(c.x), c.level) << c.x;
}

TEST_F(LevelPopupTest, ASlowDragAcrossSnapsFourTimesAndSavesTheLevel) {
  fabula::gConfig->setLayout(1);
  open(3);
  EXPECT_FLOAT_EQ(knobX(), 314);
  EXPECT_EQ(popup->piecesText(), "4");
  // Read once before the drag: the moves below are measured from this fixed point, while the knob
  // itself travels.
  const engine::Point k = knob();
  // Slowly, in small steps, recording every change of the pieces text.
  std::vector<std::string> shown{popup->piecesText()};
  engine::input().touch(engine::TouchPhase::Began,
                        engine::displayConfig().canvasToContent(k.x, k.y).x,
                        engine::displayConfig().canvasToContent(k.x, k.y).y);
  harness->frame();
  // Steps of 4 are far smaller than the 79 units a level spans, so no level is jumped over, and
  // 340 goes beyond the 316 units of the track. The frame after each move lets the popup react
  // before its text is read.
  for (float dx = 0; dx <= 340; dx += 4) {
    const engine::Point c = engine::displayConfig().canvasToContent(k.x + dx, k.y + 3);
    engine::input().touch(engine::TouchPhase::Moved, c.x, c.y);
    harness->frame();
    if (popup->piecesText() != shown.back()) shown.push_back(popup->piecesText());
  }
  // The lift is reported at 0, 0, away from the knob, and must not move it: the checks below still
  // expect the right stop.
  engine::input().touch(engine::TouchPhase::Ended, 0, 0);
  harness->frame();
  EXPECT_EQ(shown, (std::vector<std::string>{"4", "9", "16", "24", "35"}));
  // Four borders crossed, four snaps. The steps within a level and those past the end stay silent.
  EXPECT_EQ(plays("snap"), 4);
  EXPECT_FLOAT_EQ(knobX(), 630) << "dragged past the right end";
  EXPECT_EQ(fabula::gConfig->pLayout, 5);
  // Saved at once: a fresh settings store reads it back.
  fabula::Config reread("en");
  ASSERT_TRUE(reread.init());
  EXPECT_EQ(reread.pLayout, 5);
  // The eyes followed to f = 1.
  EXPECT_FLOAT_EQ(part("dragonseyes")->x(), 264);
  EXPECT_FLOAT_EQ(part("dragonseyes")->y(), 467);
}

TEST_F(LevelPopupTest, PastTheLeftEndTheKnobStaysAtTheStop) {
  fabula::gConfig->setLayout(3);
  open(1);
  EXPECT_NEAR(knobX(), 503.6, 1e-3);
  const engine::Point k = knob();
  // The left stop is only 189.6 units away from level 3, so a drag of 400 runs well beyond it and
  // the knob has to be held at 314.
  harness->drag(k.x, k.y, k.x - 400, k.y, 300);
  EXPECT_FLOAT_EQ(knobX(), 314);
  EXPECT_EQ(popup->piecesText(), "4");
  EXPECT_EQ(fabula::gConfig->pLayout, 1);
  // The eyes move 7 units over the whole track, from 257 at the left stop to 264 at the right one.
  EXPECT_FLOAT_EQ(part("dragonseyes")->x(), 257);
}

TEST_F(LevelPopupTest, ReopeningAfterLevelFourShowsItsKnobAndPieces) {
  open(2);
  // No level was set in this test, so the knob starts at the default level 3.
  const engine::Point k = knob();
  // From level 3 (503.6) to 566.8 is level 4.
  harness->drag(k.x, k.y, k.x + 63.2f, k.y, 200);
  EXPECT_EQ(fabula::gConfig->pLayout, 4);
  popup->close();
  // The closing popup must be gone before the next one opens; otherwise the lookup in open could
  // still find the old one.
  ASSERT_TRUE(runUntil([&] { return scenes().getSceneName("overlay").empty(); }));
  open(2);
  // Reopening places the knob at the stop of the stored level, not where the finger let go.
  EXPECT_NEAR(knobX(), 566.8, 1e-3);
  EXPECT_EQ(popup->piecesText(), "24");
}

TEST_F(LevelPopupTest, PlayHandsPuzzleAndGridToTheCutterOnce) {
  fabula::gConfig->setLayout(5);
  // A looping track on channel 1 gives "play" something to fade out; the count at the end expects
  // that to happen once.
  mixer->play(fabula::gSoundHandlers["mainmusic"], engine::PlayOptions{.channel = 1, .loops = -1});
  open(7);
  auto play = canvasPoint(part("playbutton"));
  harness->tap(play.x, play.y);
  harness->wait(66);
  // The panel is already moving out, so the button's place is read again before the second tap.
  play = canvasPoint(part("playbutton"));
  harness->tap(play.x, play.y - 20);  // a second "play" while the panel leaves
  ASSERT_TRUE(runUntil([&] { return scenes().getSceneName("current") == "puzzlecreator"; }, 2000));
  auto cutter = std::dynamic_pointer_cast<FakeCutter>(scenes().getScene("puzzlecreator"));
  ASSERT_TRUE(cutter);
  EXPECT_EQ(cutter->received.get<int>("puzzleId"), 7);
  EXPECT_EQ(cutter->received.get<int>("rows"), 7);
  // Level 5 is "7x5": 7 rows and 5 columns. Swapped, they would still give 35 pieces, so both are
  // checked.
  EXPECT_EQ(cutter->received.get<int>("columns"), 5);
  // Both taps make the click sound, as the last check shows, but only the first may start the
  // puzzle and send the event.
  ASSERT_EQ(sink->count("start_puzzle"), 1);
  const auto* e = sink->last("start_puzzle");
  EXPECT_EQ(e->params.at("level"), "7x5");
  EXPECT_EQ(e->params.at("is_custom"), "false");
  int fades = 0;
  for (const auto& c : mixer->calls()) fades += c.find("fadeOut 1 1000") != std::string::npos;
  EXPECT_EQ(fades, 1);
  EXPECT_EQ(plays("tap"), 2);
}

TEST_F(LevelPopupTest, ThePhotoPuzzleReportsItselfAsCustom) {
  fabula::gConfig->setLayout(1);
  engine::SceneParams p;
  // The id is a word here and not a number; it must reach the cutter unchanged and turn is_custom
  // to "true".
  p.set("puzzleId", "custom");
  open(p);
  popup->startPuzzle();
  ASSERT_TRUE(runUntil([&] { return scenes().getSceneName("current") == "puzzlecreator"; }, 2000));
  auto cutter = std::dynamic_pointer_cast<FakeCutter>(scenes().getScene("puzzlecreator"));
  EXPECT_EQ(cutter->received.text("puzzleId"), "custom");
  const auto* e = sink->last("start_puzzle");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->params.at("level"), "2x2");
  EXPECT_EQ(e->params.at("is_custom"), "true");
  for (const auto& c : mixer->calls())
    EXPECT_EQ(c.find("fadeOut"), std::string::npos) << "no music was playing";
}

TEST_F(LevelPopupTest, APuzzleNumberGivenAsTextReachesTheCutterAsANumber) {
  fabula::gConfig->setLayout(2);
  engine::SceneParams p;
  // Digits given as text count as an ordinary puzzle number: the cutter can read 9 as an int, and
  // the puzzle is not reported as custom.
  p.set("puzzleId", "9");
  open(p);
  popup->startPuzzle();
  ASSERT_TRUE(runUntil([&] { return scenes().getSceneName("current") == "puzzlecreator"; }, 2000));
  auto cutter = std::dynamic_pointer_cast<FakeCutter>(scenes().getScene("puzzlecreator"));
  EXPECT_EQ(cutter->received.get<int>("puzzleId"), 9);
  EXPECT_EQ(sink->last("start_puzzle")->params.at("is_custom"), "false");
}

TEST_F(LevelPopupTest, OnceLeavingTheSliderNoLongerMoves) {
  fabula::gConfig->setLayout(3);
  open(4);
  popup->hide(std::function<void()>{});
  const engine::Point k = knob();
  // If the slider still listened, 200 units from 503.6 would reach the right stop, store level 5
  // and snap twice.
  harness->drag(k.x, k.y, k.x + 200, k.y, 200);
  EXPECT_NEAR(knobX(), 503.6, 1e-3);
  EXPECT_EQ(fabula::gConfig->pLayout, 3);
  EXPECT_EQ(plays("snap"), 0);
}

TEST_F(LevelPopupTest, ASecondFingerOnTheKnobDoesNotTakeItOver) {
  fabula::gConfig->setLayout(3);
  open(4);
  const engine::Point k = engine::displayConfig().canvasToContent(knob().x, knob().y);
  // The panel may be shrunk to fit the phone: one level step is 63.2 panel units.
  const float step = 63.2f * popup->popupGroup()->xScale();
  auto& in = engine::input();
  in.touch(engine::TouchPhase::Began, k.x, k.y, 0);
  harness->frame();
  in.touch(engine::TouchPhase::Moved, k.x + step, k.y, 0);  // level 4
  harness->frame();
  // The second finger lands on the knob's present place, where it would grab it if the first
  // finger's hold were not respected.
  in.touch(engine::TouchPhase::Began, k.x + step, k.y, 1);
  harness->frame();
  in.touch(engine::TouchPhase::Moved, k.x + 300, k.y, 1);
  harness->frame();
  in.touch(engine::TouchPhase::Ended, k.x + 300, k.y, 1);
  harness->frame();
  EXPECT_NEAR(knobX(), 566.8, 1e-3);
  EXPECT_EQ(popup->piecesText(), "24");
  in.touch(engine::TouchPhase::Moved, k.x - 200, k.y, 0);  // the first finger still has it
  harness->frame();
  in.touch(engine::TouchPhase::Ended, k.x - 200, k.y, 0);
  harness->frame();
  EXPECT_FLOAT_EQ(knobX(), 314);
  EXPECT_EQ(fabula::gConfig->pLayout, 1);
}

// One tap on the slider. panelX counts only when the target is the track; other items are tapped
// at their own position. snaps is the number of levels between the stored and the new one.
struct SliderTap {
  const char* name;
  int stored;
  const char* target;  // the item tapped
  float panelX;        // where on the track (panel units), for the track
  bool hiding;         // tapped while the panel leaves
  double knob;
  int level, snaps;
};

class LevelPopupTap : public LevelPopupTest, public ::testing::WithParamInterface<SliderTap> {};

TEST_P(LevelPopupTap, MovesTheKnobThereWithTheSnapsOfADrag) {
  const SliderTap c = GetParam();
  fabula::gConfig->setLayout(c.stored);
  open(6);
  const auto target = part(c.target);
  const auto layer = popup->sceneLayer()->getDisplayGroup();
  const engine::Point at = layer->localToContent(
      std::string(c.target) == "slidertrack" ? c.panelX : target->x(), target->y());
  // localToContent gives content coordinates while tap takes canvas ones. Subtracting the content
  // position of the canvas origin only shifts the point, so it relies on both having the same
  // scale.
  const engine::Point zero = engine::displayConfig().canvasToContent(0, 0);
  if (c.hiding) popup->hide(std::function<void()>{});
  // Cleared after opening and hiding, so only sounds caused by the tap are counted.
  mixer->clearCalls();
  harness->tap(at.x - zero.x, at.y - zero.y);
  harness->wait(400);
  EXPECT_NEAR(knobX(), c.knob, 1e-3);
  EXPECT_EQ(fabula::gConfig->pLayout, c.level);
  EXPECT_EQ(popup->piecesText(), std::to_string(ChooseLevelPopup::level(c.level).pieces()));
  EXPECT_EQ(plays("snap"), c.snaps);
  EXPECT_EQ(plays("tap"), 0) << "the snaps are the sound of the slider";
  // The eyes follow the knob itself and not the level: at 420 they stand at 257 + 7 * 106 / 316,
  // about 259.35.
  EXPECT_NEAR(part("dragonseyes")->x(), 257 + 7 * (c.knob - 314) / 316, 1e-3) << "the eyes follow";
}

// A tap on the track leaves the knob where it was tapped: 420 gives f = 0.335, so level 2 is
// stored, yet the knob does not jump to that level's stop at 440.4. A tap at 660 is held at 630.
// From level 4 to level 1 three borders are crossed, hence three snaps, and once the panel is
// leaving nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Taps, LevelPopupTap,
    ::testing::Values(SliderTap{"ManyPiecesIcon", 1, "manypieces", 0, false, 630, 5, 4},
                      SliderTap{"FewPiecesIcon", 4, "fewpieces", 0, false, 314, 1, 3},
                      SliderTap{"TrackInLevelTwo", 3, "slidertrack", 420, false, 420, 2, 1},
                      SliderTap{"TrackPastTheRightStop", 3, "slidertrack", 660, false, 630, 5, 2},
                      SliderTap{"TheKnobItself", 3, "sliderbutton", 0, false, 503.6, 3, 0},
                      SliderTap{"WhileLeaving", 3, "manypieces", 0, true, 503.6, 3, 0}),
    [](const ::testing::TestParamInfo<SliderTap>& info) { return std::string(info.param.name); });

TEST_F(LevelPopupTest, SidewaysAVerticalDragMovesTheKnob) {
  fabula::gConfig->setLayout(1);
  engine::SceneParams p;
  p.set("puzzleId", 5);
  p.set("orientation", "horizontal");
  open(p);
  EXPECT_FLOAT_EQ(popup->popupGroup()->rotation(), 90);
  // Only saves a picture to look at; nothing is compared with it.
  harness->shot(std::string(FABULA_TEST_OUT) + "/levelpopup_sideways.png");
  const engine::Point k = knob();
  harness->drag(k.x, k.y, k.x, k.y + 400, 300);  // down the screen is along the turned slider
  EXPECT_FLOAT_EQ(knobX(), 630);
  EXPECT_EQ(popup->piecesText(), "35");
  EXPECT_EQ(plays("snap"), 4);
  // 316 is the length of the track, so this drag begins where the knob now rests, at its far end.
  // It moves at right angles to the turned slider, so the knob has to stay.
  harness->drag(k.x, k.y + 316, k.x + 300, k.y + 316, 300);  // across the screen: nothing moves
  EXPECT_FLOAT_EQ(knobX(), 630);
}

}  // namespace

// The photo puzzle on the board: the photo fitted into the cutter's frame, the reference
// turned for a landscape photo with the buttons following half a second later, no book button.
#include "app/scenes/puzzlecreator.h"
#include "engine/render/renderer.h"
#include "support.h"

using boardtest::BoardTest;

namespace {

// Writes a plain picture of w x h pixels as the photo puzzle's "custom.jpg".
void writePhoto(int w, int h) {
  auto root = engine::Group::create();
  auto r = engine::Renderer::createHeadless(w, h);
  ASSERT_TRUE(r);
  r->setClearColor({0.2f, 0.6f, 0.3f, 1});
  ASSERT_TRUE(
      r->saveScreenshot(*root, engine::folders().path(engine::Folder::Temporary, "custom.jpg")));
}

struct Fit {
  int w, h;
  float scale, x, rotation;
};

class PhotoFit : public BoardTest, public ::testing::WithParamInterface<Fit> {};

TEST_P(PhotoFit, PhotoFillsTheFramesHeightCentredAcross) {
  start();
  const auto& c = GetParam();
  writePhoto(c.w, c.h);
  auto group = engine::Group::create();
  auto picture = fabula::drawPuzzlePicture("custom", group);
  EXPECT_NEAR(picture->xScale(), c.scale, 1e-4);
  EXPECT_NEAR(picture->x(), c.x, 1e-3);
  EXPECT_FLOAT_EQ(picture->y(), 0);
  EXPECT_FLOAT_EQ(picture->rotation(), c.rotation);
  // Whatever the turn, the picture covers the frame's full height.
  const auto box = picture->contentBounds();
  EXPECT_NEAR(box.yMin, 0, 1e-2);
  EXPECT_NEAR(box.yMax, 960, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(Photos, PhotoFit,
                         ::testing::Values(Fit{1000, 2000, 0.48f, 99.5f, 0},
                                           Fit{2000, 1500, 0.48f, -20.5f, 90},
                                           Fit{1200, 1200, 0.8f, -140.5f, 90}));

TEST_F(BoardTest, LandscapePhotoTurnsTheReferenceAndThenTheButtons) {
  start();
  writePhoto(1600, 1200);
  // The photo's renderer is gone; a fresh simulated device gives the cutter one again.
  harness = std::make_unique<engine::Harness>(750, 1334, 7);
  engine::SceneOptions o;
  o.params.set("puzzleId", "custom");
  o.params.set("rows", 2);
  o.params.set("columns", 2);
  engine::runtime().scenes().gotoScene("puzzlecreator", o);
  for (int i = 0; i < 30 && harness->currentScene() != "puzzle"; ++i) harness->frame();
  auto* b = board();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->orientation(), "horizontal");
  EXPECT_FLOAT_EQ(b->reference()->rotation(), 90);
  EXPECT_FALSE(b->screenItem("bookbutton")->pDisplayGroup->isVisible());
  auto back = b->screenItem("backbutton")->pDisplayGroup;
  harness->wait(400);
  EXPECT_FLOAT_EQ(back->rotation(), 0) << "the buttons wait half a second";
  harness->wait(1300);
  EXPECT_FLOAT_EQ(back->rotation(), 90);
  EXPECT_FLOAT_EQ(b->referenceButton()->rotation(), 90);
  harness->shot(boardtest::outDir("photo-landscape"));

  // Finished, the photo puzzle stores nothing and the popup has no stars.
  for (const auto& v : b->testPieces()) {
    placeLoose(v.pId, homeOf(v.pId).x, homeOf(v.pId).y);
    b->checkSnapPoints(v.pId);
  }
  harness->wait(700);
  ASSERT_NE(finishPopup(), nullptr);
  EXPECT_TRUE(finishPopup()->pVictoryStars.empty());
  EXPECT_EQ(finishPopup()->orientation(), "horizontal");
  EXPECT_TRUE(fabula::gPuzzlesData->pPuzzles.empty());
}

}  // namespace

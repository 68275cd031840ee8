// The photo popup: its two buttons with and without a camera or a photo library, a saved
// photo leading to the level popup for "custom", a cancel that changes nothing, a picture that
// cannot be used (an alert, the previous photo kept), a picture dropped on the window while it
// is open, and closing it while the file chooser is still open.
#include <gtest/gtest.h>

#include <fstream>

#include "app/scenes/chooselevelpopup.h"
#include "engine/core/folders.h"
#include "support.h"

using fabula::CameraPopup;
using phototest::Alert;
using phototest::PhotoPopupTest;

namespace {

std::pair<int, int> sizeOf(const std::string& path) {
  std::string error;
  auto img = engine::loadPhoto(path, 0, &error);
  return img ? std::make_pair(img->width, img->height) : std::make_pair(-1, -1);
}

TEST_F(PhotoPopupTest, OpensUprightWithoutAPopupGroup) {
  openPopup();
  EXPECT_EQ(sink->count("custom_puzzle_button"), 1);
  auto p = popup();
  ASSERT_TRUE(p && p->sceneLayer());
  EXPECT_EQ(p->popupGroup(), p->view) << "layer and figure go straight into the view";
  EXPECT_EQ(p->sceneLayer()->getDisplayGroup()->parent(), p->view.get());
  ASSERT_TRUE(p->figure());
  EXPECT_EQ(p->figure()->parent(), p->view.get());
  EXPECT_EQ(p->orientation(), "vertical");
  EXPECT_FLOAT_EQ(p->view->rotation(), 0);
  harness->shot(dir + "/camerapopup.png");
}

TEST_F(PhotoPopupTest, WithoutACameraTheCameraButtonWarnsAndTheAlbumStillWorks) {
  engine::photos().setChooserCommand({"/bin/echo", writePhoto("holiday.jpg", 640, 480)});
  openPopup();
  ASSERT_TRUE(tap("camerabutton"));
  harness->wait(100);
  EXPECT_EQ(alerts->shown, (std::vector<Alert>{{"Warning", CameraPopup::kNoCamera, {"OK"}}}));
  EXPECT_EQ(overlay(), "camerapopup");

  ASSERT_TRUE(tap("albumbutton"));
  waitForPhotos();
  ASSERT_EQ(overlay(), "chooselevelpopup");
  EXPECT_EQ(sizeOf(photoFile()), std::make_pair(640, 480));
  auto level =
      std::dynamic_pointer_cast<fabula::ChooseLevelPopup>(scenes().getScene("chooselevelpopup"));
  ASSERT_TRUE(level);
  EXPECT_FALSE(scenes().getScene("camerapopup")) << "the level popup took its place";

  // Level 1 there: "start_puzzle" says 2x2 and that it is the photo puzzle.
  fabula::gConfig->setLayout(1);
  harness->wait(1300);
  level->startPuzzle();
  harness->wait(100);
  ASSERT_FALSE(sink->events.empty());
  const auto& [name, params] = sink->events.back();
  EXPECT_EQ(name, "start_puzzle");
  EXPECT_EQ(params, (fabula::EventParams{{"level", "2x2"}, {"is_custom", "true"}}));
  EXPECT_EQ(alerts->shown.size(), 1u);
}

TEST_F(PhotoPopupTest, ACancelledChoiceLeavesThePopupWithBothButtonsWorking) {
  engine::photos().setChooserCommand({"/bin/false"});
  openPopup();
  ASSERT_TRUE(tap("albumbutton"));
  waitForPhotos();
  EXPECT_EQ(overlay(), "camerapopup");
  EXPECT_TRUE(alerts->shown.empty());
  EXPECT_FALSE(engine::fileExists(photoFile()));

  // A camera that gives a picture this time.
  std::ofstream(dir + "/dev/video0") << "";
  engine::photos().setCameraCommand({"/bin/cp", writePhoto("shot.jpg", 480, 640), "{out}"});
  ASSERT_TRUE(tap("camerabutton"));
  waitForPhotos();
  EXPECT_EQ(overlay(), "chooselevelpopup");
  EXPECT_EQ(sizeOf(photoFile()), std::make_pair(480, 640));
}

TEST_F(PhotoPopupTest, AnUnusablePictureWarnsAndKeepsThePreviousPhoto) {
  std::ofstream(photoFile()) << "PREVIOUS PHOTO";
  std::ofstream(dir + "/notes.txt") << "not a picture";
  openPopup();
  for (const std::string& bad : {dir + "/notes.txt", dir + "/missing.jpg"}) {
    SCOPED_TRACE(bad);
    alerts->shown.clear();
    engine::photos().setChooserCommand({"/bin/echo", bad});
    ASSERT_TRUE(tap("albumbutton"));
    waitForPhotos();
    EXPECT_EQ(alerts->shown, (std::vector<Alert>{{"Warning", CameraPopup::kBadPicture, {"OK"}}}));
    EXPECT_EQ(overlay(), "camerapopup");
    EXPECT_EQ(engine::readFile(photoFile()), "PREVIOUS PHOTO");
  }
  // A camera that takes nothing says so in its own words.
  alerts->shown.clear();
  std::ofstream(dir + "/dev/video0") << "";
  engine::photos().setCameraCommand({"/bin/false"});
  ASSERT_TRUE(tap("camerabutton"));
  waitForPhotos();
  EXPECT_EQ(alerts->shown, (std::vector<Alert>{{"Warning", CameraPopup::kCameraFailed, {"OK"}}}));
  EXPECT_EQ(engine::readFile(photoFile()), "PREVIOUS PHOTO");
}

TEST_F(PhotoPopupTest, APictureDroppedWhileItIsOpenStartsThePhotoPuzzle) {
  const std::string photo = writePhoto("dropped.jpg", 900, 600);
  engine::photos().fileDropped(photo);  // no popup yet: nobody asked
  EXPECT_FALSE(engine::fileExists(photoFile()));
  openPopup();
  engine::photos().fileDropped(photo);
  waitForPhotos();
  ASSERT_EQ(overlay(), "chooselevelpopup");
  EXPECT_EQ(sizeOf(photoFile()), std::make_pair(900, 600));

  // The level popup is no photo popup: a second drop changes nothing.
  lines.clear();
  engine::photos().fileDropped(writePhoto("another.jpg", 300, 300));
  waitForPhotos();
  EXPECT_EQ(sizeOf(photoFile()), std::make_pair(900, 600));
  EXPECT_EQ(lines,
            std::vector<std::string>{"[photos] dropped file ignored: no photo was asked for"});
}

TEST_F(PhotoPopupTest, WithoutAChooserTheAlbumSaysHowToDropOrThatThereIsNoLibrary) {
  openPopup();
  ASSERT_TRUE(tap("albumbutton"));
  harness->wait(100);
  EXPECT_EQ(alerts->shown,
            (std::vector<Alert>{{CameraPopup::kDropTitle, CameraPopup::kDropHint, {"OK"}}}));
  alerts->shown.clear();
  engine::photos().setAcceptsDrops(false);
  ASSERT_TRUE(tap("albumbutton"));
  harness->wait(100);
  EXPECT_EQ(alerts->shown, (std::vector<Alert>{{"Warning", CameraPopup::kNoLibrary, {"OK"}}}));
  EXPECT_EQ(overlay(), "camerapopup");
}

TEST_F(PhotoPopupTest, ClosingEndsAnOpenChooserAndNothingOpensAfterwards) {
  engine::photos().setChooserCommand({"/bin/sleep", "30"});
  openPopup();
  ASSERT_TRUE(tap("albumbutton"));
  harness->wait(100);
  ASSERT_TRUE(engine::photos().isBusy());
  ASSERT_TRUE(tap("closebutton"));
  harness->wait(1000);
  EXPECT_EQ(overlay(), "");
  waitForPhotos();
  EXPECT_FALSE(engine::photos().isBusy()) << "the chooser was ended";
  EXPECT_EQ(overlay(), "");
  EXPECT_EQ(scenes().getSceneName("current"), "choosepuzzle");
  engine::photos().fileDropped(writePhoto("late.jpg", 300, 300));
  waitForPhotos();
  EXPECT_FALSE(engine::fileExists(photoFile()));
  EXPECT_TRUE(alerts->shown.empty());
}

}  // namespace

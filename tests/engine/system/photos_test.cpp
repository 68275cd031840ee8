// Photos: a chooser program's answer, a cancelled chooser, a dropped file, a camera where a
// capture device exists, and pictures that are not pictures. Stand-in programs replace
// zenity and the camera tool; the saved file must be a real JPEG of the right size.
#include "engine/system/photos.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/folders.h"
#include "engine/core/log.h"
#include "engine/system/camera.h"
#include "support/logcapture.h"

namespace fs = std::filesystem;
using engine::PhotoResult;

namespace {

class PhotosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = (fs::path(FABULA_TEST_OUT) / "photos" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name())
              .string();
    fs::remove_all(dir);
    fs::create_directories(dir + "/tmp");
    fs::create_directories(dir + "/dev");
    photos.setDeviceFolder(dir + "/dev");
    picture = dir + "/holiday.bmp";
    writePicture(picture, 300, 200);
  }
  static void writePicture(const std::string& path, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 40, 40));
    SDL_SaveBMP(s, path.c_str());
    SDL_FreeSurface(s);
  }
  // Pumps like the frame loop until the answer comes (or 10 s pass).
  std::optional<PhotoResult> wait(std::optional<PhotoResult>& got) {
    for (int i = 0; i < 1000 && !got; ++i) {
      photos.pump();
      if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return got;
  }
  static std::pair<int, int> jpegSize(const std::string& path) {
    auto bytes = engine::readFile(path).value_or("");
    if (bytes.size() < 3 || bytes.substr(0, 3) != "\xFF\xD8\xFF") return {-1, -1};
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return {-1, -1};
    std::pair<int, int> size{s->w, s->h};
    SDL_FreeSurface(s);
    return size;
  }
  std::string dir, picture;
  engine::Photos photos;
};

TEST_F(PhotosTest, TheChosenPictureIsSavedAsAJpegUnderTheAskedName) {
  photos.setChooserCommand({"/bin/echo", picture});
  std::optional<PhotoResult> got;
  photos.selectPhoto(dir + "/tmp", "custom.jpg", [&](const PhotoResult& r) { got = r; });
  EXPECT_TRUE(photos.isBusy());
  ASSERT_TRUE(wait(got));
  EXPECT_TRUE(got->completed);
  EXPECT_EQ(got->path, dir + "/tmp/custom.jpg");
  EXPECT_EQ(jpegSize(got->path), std::make_pair(300, 200));
  EXPECT_FALSE(photos.isBusy());
}

TEST_F(PhotosTest, AHugePictureIsShrunkKeepingItsShape) {
  writePicture(dir + "/huge.bmp", 4096, 1024);
  photos.setChooserCommand({"/bin/echo", dir + "/huge.bmp"});
  std::optional<PhotoResult> got;
  photos.selectPhoto(dir + "/tmp", "custom.jpg", [&](const PhotoResult& r) { got = r; });
  ASSERT_TRUE(wait(got));
  ASSERT_TRUE(got->completed);
  EXPECT_EQ(jpegSize(got->path), std::make_pair(2048, 512));
}

TEST_F(PhotosTest, CancellingOrChoosingANonPictureKeepsTheOldPhoto) {
  std::ofstream(dir + "/tmp/custom.jpg") << "OLD PHOTO";
  std::ofstream(dir + "/notes.txt") << "not a picture";
  struct Case {
    std::vector<std::string> chooser;
    size_t lines;
  } cases[] = {
      {{"/bin/false"}, 0},                     // the user closed the chooser
      {{"/bin/echo", dir + "/notes.txt"}, 1},  // a file that is no picture
      {{"/bin/echo", dir + "/gone.png"}, 1},
      {{dir + "/no-such-chooser"}, 1},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.chooser.back());
    photos.setChooserCommand(c.chooser);
    LogCapture log;
    std::optional<PhotoResult> got;
    photos.selectPhoto(dir + "/tmp", "custom.jpg", [&](const PhotoResult& r) { got = r; });
    ASSERT_TRUE(wait(got));
    EXPECT_FALSE(got->completed);
    EXPECT_EQ(log.lines.size(), c.lines);
    EXPECT_EQ(engine::readFile(dir + "/tmp/custom.jpg"), "OLD PHOTO");
  }
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir + "/tmp")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"custom.jpg"});
}

TEST_F(PhotosTest, WithoutAChooserADroppedPictureAnswers) {
  photos.setChooserCommand({});
  photos.setAcceptsDrops(true);
  EXPECT_TRUE(photos.hasPhotoLibrary());
  LogCapture log;
  photos.fileDropped(picture);  // nobody asked: ignored
  EXPECT_EQ(log.lines.size(), 1u);
  std::optional<PhotoResult> got;
  photos.selectPhoto(dir + "/tmp", "custom.jpg", [&](const PhotoResult& r) { got = r; });
  photos.pump();
  EXPECT_FALSE(got) << "waits for the drop";
  photos.fileDropped(picture);
  ASSERT_TRUE(wait(got));
  EXPECT_TRUE(got->completed);
  EXPECT_EQ(jpegSize(dir + "/tmp/custom.jpg"), std::make_pair(300, 200));

  photos.setAcceptsDrops(false);
  EXPECT_FALSE(photos.hasPhotoLibrary());
}

TEST_F(PhotosTest, CameraOnlyWhereACaptureDeviceExists) {
  photos.setCameraCommand({"/bin/cp", picture, "{out}"});
  EXPECT_FALSE(photos.hasCamera());
  {
    LogCapture log;
    std::optional<PhotoResult> got;
    photos.capturePhoto(dir + "/tmp", "custom.jpg", [&](const PhotoResult& r) { got = r; });
    EXPECT_FALSE(got) << "answers on the frame thread's pump";
    photos.pump();
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->completed);
    EXPECT_EQ(log.lines, std::vector<std::string>{"[photos] no camera"});
  }
  std::ofstream(dir + "/dev/video0") << "";
  EXPECT_TRUE(photos.hasCamera());
  std::optional<PhotoResult> got;
  photos.capturePhoto(dir + "/tmp", "custom.jpg", [&](const PhotoResult& r) { got = r; });
  ASSERT_TRUE(wait(got));
  EXPECT_TRUE(got->completed);
  EXPECT_EQ(jpegSize(dir + "/tmp/custom.jpg"), std::make_pair(300, 200));
}

TEST_F(PhotosTest, OneRequestAtATimeAndOnlyPlainNames) {
  photos.setChooserCommand({"/bin/sleep", "1"});
  std::optional<PhotoResult> first, second, badName;
  photos.selectPhoto(dir + "/tmp", "custom.jpg", [&](const PhotoResult& r) { first = r; });
  LogCapture log;
  photos.selectPhoto(dir + "/tmp", "custom.jpg", [&](const PhotoResult& r) { second = r; });
  photos.selectPhoto(dir + "/tmp", "../escape.jpg", [&](const PhotoResult& r) { badName = r; });
  photos.pump();
  ASSERT_TRUE(second && badName);
  EXPECT_FALSE(second->completed);
  EXPECT_FALSE(badName->completed);
  EXPECT_EQ(log.lines.size(), 2u);
  ASSERT_TRUE(wait(first));
  EXPECT_FALSE(first->completed) << "sleep prints no file name";
}

TEST_F(PhotosTest, LeavingWhileAChooserIsOpenEndsIt) {
  auto p = std::make_unique<engine::Photos>();
  p->setChooserCommand({"/bin/sleep", "30"});
  p->selectPhoto(dir + "/tmp", "custom.jpg", [](const PhotoResult&) {});
  auto start = std::chrono::steady_clock::now();
  p.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
      << "the chooser was not ended";
}

}  // namespace

namespace {

class PhotoAnswers : public PhotosTest {
 protected:
  std::optional<PhotoResult> got;
  engine::PhotoCallback keep() {
    got.reset();
    return [this](const PhotoResult& r) { got = r; };
  }
};

TEST_F(PhotoAnswers, ADropWhileAScreenTakesPhotosIsTheChosenPhoto) {
  photos.setChooserCommand({});
  photos.setDropTarget(dir + "/tmp", "custom.jpg", keep());
  photos.fileDropped(picture);
  ASSERT_TRUE(wait(got));
  EXPECT_TRUE(got->completed);
  EXPECT_EQ(jpegSize(dir + "/tmp/custom.jpg"), std::make_pair(300, 200));

  // Once the screen has gone, drops are ignored again.
  photos.clearDropTarget();
  fs::remove(dir + "/tmp/custom.jpg");
  LogCapture log;
  photos.fileDropped(picture);
  photos.pump();
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"[photos] dropped file ignored: no photo was asked for"});
  EXPECT_FALSE(fs::exists(dir + "/tmp/custom.jpg"));
}

TEST_F(PhotoAnswers, ADropWhileTheChooserIsOpenClosesItAndIsTheChoice) {
  photos.setChooserCommand({"/bin/sleep", "30"});
  photos.selectPhoto(dir + "/tmp", "custom.jpg", keep());
  photos.fileDropped(picture);
  ASSERT_TRUE(wait(got)) << "the chooser was not ended";
  EXPECT_TRUE(got->completed);
  EXPECT_EQ(jpegSize(dir + "/tmp/custom.jpg"), std::make_pair(300, 200));
}

TEST_F(PhotoAnswers, ACancelClosesTheChooserAndAnswersAsTheUserClosingIt) {
  photos.setChooserCommand({"/bin/sleep", "30"});
  photos.selectPhoto(dir + "/tmp", "custom.jpg", keep());
  photos.cancel();
  ASSERT_TRUE(wait(got));
  EXPECT_FALSE(got->completed);
  EXPECT_TRUE(got->error.empty());
  EXPECT_FALSE(photos.isBusy());
}

TEST_F(PhotoAnswers, UnusablePicturesAndFailedCamerasSayWhyButACancelDoesNot) {
  std::ofstream(dir + "/tmp/custom.jpg") << "OLD PHOTO";
  std::ofstream(dir + "/notes.txt") << "not a picture";
  photos.setChooserCommand({"/bin/echo", dir + "/notes.txt"});
  photos.selectPhoto(dir + "/tmp", "custom.jpg", keep());
  ASSERT_TRUE(wait(got));
  EXPECT_FALSE(got->completed);
  EXPECT_NE(got->error.find("not a picture"), std::string::npos) << got->error;

  photos.setChooserCommand({"/bin/false"});
  photos.selectPhoto(dir + "/tmp", "custom.jpg", keep());
  ASSERT_TRUE(wait(got));
  EXPECT_TRUE(got->error.empty());

  // A capture device that is no camera, read through Video4Linux (no camera program).
  photos.setCameraCommand({});
  std::ofstream(dir + "/dev/video0") << "";
  LogCapture log;
  photos.capturePhoto(dir + "/tmp", "custom.jpg", keep());
  ASSERT_TRUE(wait(got));
  EXPECT_FALSE(got->completed);
  EXPECT_NE(got->error.find("not a camera"), std::string::npos) << got->error;
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("video0"), std::string::npos) << log.lines[0];
  EXPECT_EQ(engine::readFile(dir + "/tmp/custom.jpg"), "OLD PHOTO");
}

TEST(CaptureDevices, NumberedInOrderOthersLast) {
  const fs::path dev = fs::path(FABULA_TEST_OUT) / "photos" / "devices";
  fs::remove_all(dev);
  fs::create_directories(dev);
  for (const char* n : {"video10", "video2", "videox", "audio0", "video0"})
    std::ofstream(dev / n) << "";
  std::vector<std::string> names;
  for (const auto& p : engine::captureDevices(dev.string()))
    names.push_back(fs::path(p).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"video0", "video2", "video10", "videox"}));
}

}  // namespace

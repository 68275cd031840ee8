// The puzzle choice screen, the app's home: fifteen thumbnails in a scrolling grid, each
// framed by the best level at which it was finished, plus the ways to the photo puzzle, the
// parents area, the promotions screen and the tale (the cover).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/scenes/scenenames.h"
#include "app/scenes/screenbase.h"
#include "engine/display/image.h"
#include "engine/widget/scrollview.h"

namespace fabula {

// A thumbnail entry: a group that knows its puzzle number.
class PuzzleThumbnail : public engine::Group {
 public:
  static std::shared_ptr<PuzzleThumbnail> make(int id);
  int pId = 0;
  // The frame picture it carries ("resource/choosepuzzle/framedone3.png" or the plain frame).
  std::string pFrameFile;

 private:
  PuzzleThumbnail() = default;
};

class ChoosePuzzle : public ScreenBase {
 public:
  static constexpr const char* kSceneName = scenename::kChoosePuzzle;
  static constexpr int kPuzzles = 15;
  static constexpr int kColumns = 3;
  // Scroll view box on the design canvas and the grid inside it.
  static constexpr float kScrollLeft = 122, kScrollTop = 630, kScrollWidth = 705,
                         kScrollHeight = 639;
  static constexpr float kScrollPadding = 20;
  static constexpr float kGridLeft = 126, kGridTop = 140, kGridDx = 230, kGridDy = 295;

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void destroy() override;

  void choosePuzzle(int puzzleId);
  void onCustomPuzzle();
  void gotoParentsArea();
  void readBook();

  // The frame picture for a stored level (nothing stored: the plain frame).
  static std::string frameFileFor(std::optional<int> level);
  // Where thumbnail n sits in the scroll view's content.
  static engine::Point thumbnailPosition(int n);

  const std::vector<std::shared_ptr<PuzzleThumbnail>>& thumbnails() const { return pThumbnails; }
  const engine::ScrollViewPtr& scrollView() const { return pScrollView; }

 private:
  std::string taleFolder() const;

  engine::ScrollViewPtr pScrollView;
  std::vector<std::shared_ptr<PuzzleThumbnail>> pThumbnails;
  engine::ImagePtr pCover, pLogo, pHeader;
};

}  // namespace fabula

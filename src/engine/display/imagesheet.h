// Image sheets: many frames packed into one picture, described by JSON frame data in the
// TexturePacker format (array or hash of frames, rotated and trimmed frames, meta.scale).
// Sprites draw their frames from sheets; the picture comes from the texture cache.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

struct SheetFrame {
  std::string name;
  // The region of the sheet picture, in texture pixels. A rotated frame is stored turned
  // 90° clockwise, so its region is as wide as the frame is tall.
  float rx = 0, ry = 0, rw = 0, rh = 0;
  bool rotated = false;
  // Content units: the untrimmed size (the sprite's size) and where the trimmed pixels sit
  // in it (offset and size, unrotated).
  float sourceW = 0, sourceH = 0;
  float trimX = 0, trimY = 0, trimW = 0, trimH = 0;
  // A frame whose data was unusable draws nothing (its index still counts).
  bool valid = false;
};

class ImageSheet {
 public:
  // Frame data from a JSON file; the picture is `imagePath`, or meta.image beside the JSON
  // when empty. Frames of a hash keep the order they have in the file. Nothing, after one
  // console line, when the frame data is missing or unreadable. A missing picture gives a
  // sheet whose frames draw nothing (after the texture cache's line).
  static std::shared_ptr<ImageSheet> load(const std::string& jsonPath,
                                          const std::string& imagePath = {});
  // Frame data already read as text (`what` names it in messages); a hash's frames keep the
  // order they have in the text.
  static std::shared_ptr<ImageSheet> fromJsonText(const std::string& text,
                                                  const std::string& imagePath,
                                                  const std::string& what = "frame data");
  // The sheet and the packs it names in meta.related_multi_packs (each read once), in that
  // order. Empty after one line when the first cannot be read.
  static std::vector<std::shared_ptr<ImageSheet>> loadMultiPack(const std::string& jsonPath);

  size_t frameCount() const { return frames_.size(); }
  // 1-based, as sequences count; nothing out of range.
  const SheetFrame* frame(int index) const;
  // 1-based index of the frame of that name, 0 when there is none.
  int frameIndex(const std::string& name) const;
  // Frame names of the top-level "animations" entry of that name (empty when absent).
  std::vector<std::string> animation(const std::string& name) const;

  const TexturePtr& texture() const { return texture_; }
  // meta.scale: pixels of the frame data per content unit.
  float scale() const { return scale_; }
  // Other packs named by meta.related_multi_packs, as written.
  const std::vector<std::string>& relatedPacks() const { return related_; }

 private:
  friend struct SheetReader;  // imagesheet.cpp
  ImageSheet() = default;
  TexturePtr texture_;
  float scale_ = 1;
  std::vector<SheetFrame> frames_;
  std::vector<std::pair<std::string, std::vector<std::string>>> animations_;
  std::vector<std::string> related_;
};

using ImageSheetPtr = std::shared_ptr<ImageSheet>;

}  // namespace engine

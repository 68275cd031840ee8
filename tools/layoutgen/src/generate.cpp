// Drives the five levels through geometry, rasterising and encoding, and writes them.
#include "generate.h"

#include <filesystem>
#include <system_error>

#include "geometry.h"
#include "layout.h"
#include "png.h"

namespace layoutgen {
namespace {

// Empty `bytes` count as a failed encode and are refused before the file at `path` is touched.
// Either failure logs one line.
bool write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
           std::ostream& log) {
  if (bytes.empty()) {
    log << "layoutgen: could not encode " << path.string() << "\n";
    return false;
  }
  std::string error;
  if (!writeFileAtomically(path.string(), bytes, error)) {
    log << "layoutgen: " << error << "\n";
    return false;
  }
  return true;
}

// A folder that already exists counts as success, so a second run into the same place works.
bool makeFolder(const std::filesystem::path& dir, std::ostream& log) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    log << "layoutgen: cannot create folder " << dir.string() << (ec ? ": " + ec.message() : "")
        << "\n";
    return false;
  }
  return true;
}

}  // namespace

// Each level goes through cut, layout document, two outlines and masks in turn. The first failure
// ends the run, and files from earlier steps are left in place.
bool generateAll(const std::string& outDir, std::uint64_t seed, std::ostream& log) {
  namespace fs = std::filesystem;
  const fs::path root(outDir);
  const fs::path layouts = root / "layouts";
  if (!makeFolder(layouts, log)) return false;

  for (LevelSize level : kLevels) {
    Puzzle puzzle(level.columns, level.rows, seed);
    // The Puzzle constructor gives up after 200 rounds of re-rolling colliding tabs; this check
    // comes before any file of the level is written.
    if (!puzzle.valid()) {
      log << "layoutgen: seed " << seed << " gives no clean cut for " << level.columns << "x"
          << level.rows << "; try another seed\n";
      return false;
    }
    Layout layout = buildLayout(puzzle);
    const fs::path masks = root / "masks" / layout.sizeName();
    if (!makeFolder(masks, log)) return false;

    std::vector<std::uint8_t> xml(layout.xml.begin(), layout.xml.end());
    if (!write(layouts / layout.layoutFileName(), xml, log)) return false;
    for (bool twice : {false, true}) {
      double scale = twice ? 2 : 1;
      std::vector<std::uint8_t> rgba = renderOutline(puzzle, scale);
      // These must equal the size renderOutline rounds to, as its buffer is encoded with them.
      // Whole scales agree (1358 × 1920 at 2), but 1.5 would give 1018 here and 1019 there.
      int w = static_cast<int>(kFrameWidth * scale), h = static_cast<int>(kFrameHeight * scale);
      if (!write(layouts / layout.outlineFileName(twice), encodePng(w, h, PngKind::Rgba, rgba),
                 log))
        return false;
    }
    // Mask numbers start at 1 and run backwards through the pieces, as buildLayout stores them: in
    // a 3 × 4 cut, mask1 is the bottom-right piece.
    for (int i = 1; i <= layout.pieceCount(); ++i) {
      const Coverage& m = layout.masks[i - 1];
      std::vector<std::uint8_t> grey(m.samples.size());
      for (std::size_t k = 0; k < grey.size(); ++k) grey[k] = maskValue(m.samples[k]);
      fs::path file = masks / ("mask" + std::to_string(i) + ".png");
      if (!write(file, encodePng(m.rect.w, m.rect.h, PngKind::Grey, grey), log)) return false;
    }
    log << "layoutgen: " << layout.layoutFileName() << ", " << layout.outlineFileName() << " and "
        << layout.pieceCount() << " masks written\n";
  }
  return true;
}

}  // namespace layoutgen

// The names the app's scenes and overlays are registered, shown and compared under: one
// constant each, so a misspelt name is a build error rather than a screen that never opens.
#pragma once

namespace fabula::scenename {

inline constexpr const char* kSplash = "splashscreen";
inline constexpr const char* kLanguageReload = "languagereload";
inline constexpr const char* kAlertPopup = "alertpopup";
inline constexpr const char* kChoosePuzzle = "choosepuzzle";
inline constexpr const char* kChooseLevelPopup = "chooselevelpopup";
inline constexpr const char* kCameraPopup = "camerapopup";
inline constexpr const char* kReadBookPopup = "readbookpopup";
inline constexpr const char* kFinishTalePopup = "finishtalepopup";
inline constexpr const char* kShop = "shop";
inline constexpr const char* kParentalGate = "parentalgate";
inline constexpr const char* kParentsArea = "parentsarea";
// The jigsaw: the piece cutter, the board and the finish popup.
inline constexpr const char* kPuzzleCreator = "puzzlecreator";
inline constexpr const char* kPuzzle = "puzzle";
inline constexpr const char* kPuzzleFinishedPopup = "puzzlefinishedpopup";
// The picture book: the loading scene, the tale scene view and the scene browser.
inline constexpr const char* kLoading = "loading";
inline constexpr const char* kBookScene = "bookscene";
inline constexpr const char* kBrowser = "browser";

}  // namespace fabula::scenename

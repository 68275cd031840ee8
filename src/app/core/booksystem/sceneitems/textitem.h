// The paged text item of tale scenes: a stack of pages (icon, title, paragraph, narration),
// one shown at a time. Triggers page through it with cross-fades; paging past either end
// turns the tale view's page instead, and each page that becomes current starts its narration.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/booksystem/sceneitem.h"
#include "engine/display/image.h"
#include "engine/display/text.h"
#include "engine/tween/tween.h"

namespace fabula {

struct ActionRecord;
class PageTurner;

// Where narration goes: the tale sound manager and the tale's current scene folder. Start-up
// leaves the defaults (the shared services); tests put recorders here.
struct TaleNarration {
  // Folder of the current tale scene's narration, up to and including "/sound/".
  std::function<std::string()> soundFolder;
  std::function<void(const std::string& id, const std::string& path)> preload;
  std::function<void(const std::string& id)> playVoiceOff;
};
TaleNarration& taleNarration();

class TextItem : public SceneItem {
 public:
  struct Page {
    engine::ImagePtr icon;
    engine::TextPtr title;
    engine::TextPtr paragraph;
    std::string voiceoff;  // the narration's id (its file name); empty: none
    engine::GroupPtr displayGroup;
    engine::TweenHandle fade = 0;
  };

  TextItem() : SceneItem("textitem") {}

  engine::ObjectPtr build(const std::string& id, const XmlNodePtr& element,
                          const std::string& resourcesPath, engine::Folder basePath,
                          const SceneItemPtr& parent) override;
  void createPage(const XmlNode& page, const std::string& resourcesPath);
  void nextParagraph(const ActionRecord* action, PageTurner* view);
  void previousParagraph(const ActionRecord* action, PageTurner* view);
  void reset();
  // The end of a page's fade-out: hides it, unless it has become current again meanwhile.
  void onPageChanged(int index);
  void destroy() override;

  engine::GroupPtr pGroup;  // pDisplayGroup as a group
  std::vector<Page> pPages;
  int pCurrentPage = 1;

  static constexpr double kFadeMs = 300;
  static constexpr double kPageSpeed = 1400;

 private:
  void showPage(int oldIndex, int newIndex);
  void fade(int index, double to, bool hideAtEnd);
  engine::Folder pBasePath = engine::Folder::Resource;
};

}  // namespace fabula

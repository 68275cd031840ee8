// The read-book popup's drop-down lists: one row per language, a light box with the
// language's name and a line under it, the chosen row in purple with a yellow name.
// What a tap on a row does is the popup's business.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/object.h"
#include "engine/display/shapes.h"
#include "engine/display/text.h"

namespace fabula {

// How a language is named in the lists ("de" → "Deutsch"); nothing for a code without a name
// (its row then shows the code).
std::optional<std::string> languageName(const std::string& code);

class LanguageRow : public engine::Group {
 public:
  static constexpr float kWidth = 150, kHeight = 40, kLineWidth = 2;
  static constexpr float kFontSize = 24;
  static constexpr const char* kFont = "Bariol-Bold";

  static std::shared_ptr<LanguageRow> make(const std::string& code);
  void setSelected(bool selected);
  bool isSelected() const { return pSelected; }

  engine::TextPtr text;
  std::shared_ptr<engine::Rectangle> background;
  std::string pLang;

 private:
  LanguageRow() = default;
  bool pSelected = false;
};

class LanguageList : public engine::Group {
 public:
  using ChooseFn = std::function<void(LanguageRow&)>;

  // Rows for the languages in order, row i at y = (i - 1) × 40, the `selected` one chosen;
  // a tap on a row reaches onChoose and stops there.
  static std::shared_ptr<LanguageList> make(const std::vector<std::string>& languages,
                                            const std::string& selected, ChooseFn onChoose);
  // Draws every row unchosen, then that one chosen.
  void choose(LanguageRow& row);
  const std::vector<std::shared_ptr<LanguageRow>>& rows() const { return pRows; }

 private:
  LanguageList() = default;
  std::vector<std::shared_ptr<LanguageRow>> pRows;
};

}  // namespace fabula

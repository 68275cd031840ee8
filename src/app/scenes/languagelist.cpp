// Language rows and lists; see languagelist.h.
#include "app/scenes/languagelist.h"

#include <utility>

#include "engine/input/input.h"

namespace fabula {
namespace {

// Draws a column of language rows and marks the selected one. LanguageList::make creates a row per
// code, stacks them and gives each a tap handler that only reports the row to the caller's
// onChoose. The highlight does not move by itself: the caller has to call choose, which may be
// skipped if the change is refused.
engine::Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

const engine::Color kFill = rgb(244, 244, 244), kOutline = rgb(153, 153, 153),
                    kLabel = rgb(102, 102, 102);
const engine::Color kSelectedFill = rgb(135, 46, 90), kSelectedLabel = rgb(255, 238, 9);

}  // namespace

// The match is exact, so "EN" or "en-US" finds nothing, and the row then shows the bare code.
std::optional<std::string> languageName(const std::string& code) {
  static const std::pair<const char*, const char*> kNames[] = {{"en", "English"},
                                                               {"fr", "Français"},
                                                               {"de", "Deutsch"},
                                                               {"it", "Italiano"},
                                                               {"es", "Español"}};
  for (const auto& [c, name] : kNames)
    if (code == c) return std::string(name);
  return std::nullopt;
}

std::shared_ptr<LanguageRow> LanguageRow::make(const std::string& code) {
  std::shared_ptr<LanguageRow> row(new LanguageRow());
  row->pLang = code;
  row->name = "language_" + code;
  const auto label = languageName(code);

  row->background = engine::Rectangle::create(kWidth, kHeight);
  row->background->setStrokeColor(kOutline);
  row->background->setStrokeWidth(kLineWidth);
  row->insert(row->background);
  // A language without a name is still offered, by its code.
  row->text = engine::Text::create(label.value_or(code), kFont, kFontSize);
  row->insert(row->text);
  // Coordinates run from the row's centre, so half the height below it is the bottom edge, where
  // the dividing line goes.
  const float half = kWidth / 2, bottom = kHeight / 2;
  row->insert(engine::Line::create({{-half, bottom}, {half, bottom}}, kLineWidth, kOutline));
  // Gives the fill and the label their first colours; both objects must exist by now, as
  // setSelected uses them unchecked.
  row->setSelected(false);
  return row;
}

void LanguageRow::setSelected(bool selected) {
  pSelected = selected;
  background->setFillColor(selected ? kSelectedFill : kFill);
  text->setColor(selected ? kSelectedLabel : kLabel);
}

std::shared_ptr<LanguageList> LanguageList::make(const std::vector<std::string>& languages,
                                                 const std::string& selected, ChooseFn onChoose) {
  std::shared_ptr<LanguageList> list(new LanguageList());
  float y = 0;
  for (const std::string& code : languages) {
    auto row = LanguageRow::make(code);
    row->setY(y);
    y += LanguageRow::kHeight;
    // A code that matches no row leaves the list without a highlight.
    row->setSelected(code == selected);
    // A plain pointer, because a shared one held by the row's own handler would keep the row alive
    // for good.
    LanguageRow* raw = row.get();
    row->setTapHandler([raw, onChoose](const engine::TouchEvent&) {
      if (onChoose) onChoose(*raw);
      return true;
    });
    list->insert(row);
    // The move empties row, so it has to come after the insert.
    list->pRows.push_back(std::move(row));
  }
  return list;
}

void LanguageList::choose(LanguageRow& row) {
  // Clearing all rows first keeps a single highlight, provided that row belongs to this list.
  for (const auto& r : pRows) r->setSelected(false);
  row.setSelected(true);
}

}  // namespace fabula

// The screens' description files: each parses with the app's XML reader, holds the items its
// screen looks up (with their kinds), names only existing files, shows its pictures at their
// own size and has every shown text in one form or in all five languages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "assets.h"

namespace fs = std::filesystem;
using namespace content;

namespace {

// One row of the table drives one run of the parameterised test. An id in kinds is compared only
// when the file holds that item, so list it in ids as well, or its absence goes unnoticed.
struct Screen {
  std::string file;                          // in the resource folder
  std::string resources;                     // the prefix of every file the items name
  std::vector<std::string> ids;              // the items its screen looks up
  std::map<std::string, std::string> kinds;  // id -> required @type
};

// Both ends are included: numbered("number", 1, 4) gives number1 to number4. When from is above to
// the list is empty.
std::vector<std::string> numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}
// The first list is taken by value, so it can grow and be returned without touching the caller's
// copy. Calls nest: the parental gate row joins 2, 4 and 9 names into 15 ids.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The table is built on the first call, so it is ready whenever gtest asks for the parameters. A
// row with empty ids still has its structure, files, picture sizes and texts checked. The prefix
// is kept apart from the path because they can differ: talescreen.xml names files under
// resource/puzzle/.
const std::vector<Screen>& screens() {
  static const std::vector<Screen> s = {
      {"resource/common/alertpopup.xml",
       "resource/common/",
       {"dragonpopup", "closebutton", "playbutton", "message"},
       {{"message", "simpletext"}}},
      {"resource/common/camerapopup.xml",
       "resource/common/",
       {"dragonpopup", "closebutton", "camerabutton", "albumbutton"},
       {}},
      {"resource/common/chooselevelpopup.xml",
       "resource/common/",
       {"dragonpopup", "closebutton", "sliderbutton", "playbutton", "numpieces", "dragonseyes"},
       {{"numpieces", "simpletext"}}},
      {"resource/common/finishtalepopup.xml",
       "resource/common/",
       {"dragonanimation", "closebutton", "homebutton", "readagainbutton"},
       {{"dragonanimation", "animation"}}},
      {"resource/common/puzzlefinishedpopup.xml",
       "resource/common/",
       {"dragonanimation", "closebutton", "restartbutton", "bookbutton"},
       {{"dragonanimation", "animation"}}},
      {"resource/common/readbookpopup.xml",
       "resource/common/",
       {"dragonpopup", "closebutton", "autoplay", "readittome", "readbymyself", "textbutton",
        "textbuttonlabel", "voicebutton", "voicebuttonlabel"},
       {{"textbuttonlabel", "simpletext"}, {"voicebuttonlabel", "simpletext"}}},
      {"resource/choosepuzzle/choosepuzzle.xml",
       "resource/choosepuzzle/",
       {"scrollbg", "custompuzzlebutton", "configbutton", "shopbutton", "readbookframe", "title"},
       {{"title", "simpletext"}}},
      {"resource/parentalgate/parentalgate.xml",
       "resource/parentalgate/",
       concat(concat({"textnumbers", "closebutton"}, numbered("number", 1, 4)),
              numbered("button", 1, 9)),
       {{"textnumbers", "simpletext"},
        {"number1", "simpletext"},
        {"button1", "button"},
        {"button9", "button"}}},
      {"resource/parentsarea/parentsarea.xml",
       "resource/parentsarea/",
       {"backbutton", "moreappsbutton", "rateitbutton", "supportemail", "credits"},
       {{"credits", "simpletext"}}},
      {"resource/puzzle/puzzlescreen.xml",
       "resource/puzzle/",
       concat({"background", "puzzleboxoverlay", "backbutton", "restartbutton", "bookbutton",
               "rightarrow", "leftarrow", "referencebutton", "referencebutton_sel"},
              numbered("cloud", 1, 7)),
       {}},
      {"resource/shop/shop.xml", "resource/shop/", {"homebutton"}, {}},
      {"resource/talescreen.xml", "resource/puzzle/", {}, {}},
      {"resource/talescreenui/talescreenui.xml",
       "resource/talescreenui/",
       {"previousbutton", "nextbutton", "homebutton", "browsebutton", "puzzlebutton"},
       {}},
  };
  return s;
}

class DescriptionFile : public ::testing::TestWithParam<Screen> {};

TEST_P(DescriptionFile, ParsesHoldsItsIdsAndNamesOnlyExistingFiles) {
  const Screen& s = GetParam();
  auto doc = parse(s.file);
  ASSERT_TRUE(doc);
  // This pointer and those gathered in items point into the tree that doc owns, so doc has to live
  // to the end of the test.
  XmlNode* scene = doc->first("scene");
  ASSERT_TRUE(scene) << s.file << " has no scene element";
  // Only the first layer is searched below, so the items of a second one would escape every item
  // check.
  ASSERT_EQ(scene->child("layer").size(), 1u) << s.file << " needs exactly one layer";
  std::vector<const XmlNode*> items;
  collectItems(*scene->first("layer"), items);
  std::map<std::string, std::string> types;
  for (const XmlNode* item : items) {
    // When an id repeats, emplace keeps the type of the first item that has it.
    types.emplace(attr(*item, "@id"), attr(*item, "@type"));
    for (const auto& f : filesOf(*item, s.resources))
      EXPECT_TRUE(exists(f)) << s.file << " names " << f << ", which is missing";
    if (attr(*item, "@type") == "animation") checkAnimation(*item, s.resources, s.file);
    checkDisplaySize(*item, s.resources, s.file);
  }
  for (const auto& id : s.ids) EXPECT_TRUE(types.count(id)) << s.file << " lacks the item " << id;
  // a shown text is either one fixed text or translated into every language
  std::function<void(const XmlNode&)> texts = [&](const XmlNode& n) {
    // No translation or a single one passes as fixed text. From two on, the set of languages must
    // equal kLangs, in whatever order they are written; a text with only two languages fails.
    const auto tr = n["translation"];
    if (tr.size() > 1) {
      std::set<std::string> langs;
      for (const auto& t : tr) langs.insert(attr(*t, "@lang"));
      EXPECT_EQ(langs, std::set<std::string>(kLangs.begin(), kLangs.end()))
          << s.file << ": a text in <" << n.name() << ">";
    }
    // The lambda can call itself only because it is stored in a named std::function and captures
    // that name by reference.
    for (const auto& c : n.children()) texts(*c);
  };
  // The walk starts at the scene and not at its layer, so texts outside the items are covered too.
  texts(*scene);
  // Absent ids are skipped here because the loop over ids has already reported them.
  for (const auto& [id, type] : s.kinds)
    if (types.count(id)) {
      EXPECT_EQ(types[id], type) << s.file << ": item " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DescriptionFile, ::testing::ValuesIn(screens()),
                         [](const auto& info) {
                           // The test name is the file name without folder and extension, so
                           // alertpopup.xml runs as alertpopup. Names must differ within the
                           // suite: a new row with the same file name in another folder would
                           // clash.
                           std::string name = fs::path(info.param.file).stem().string();
                           name.erase(
                               std::remove_if(name.begin(), name.end(),
                                              [](char c) {
                                                // isalnum is undefined for negative values, which a
                                                // plain char can hold, hence the cast. gtest allows
                                                // only letters, digits and underscores in these
                                                // names.
                                                return !std::isalnum(static_cast<unsigned char>(c));
                                              }),
                               name.end());
                           return name;
                         });

TEST(DescriptionFiles, MascotFigureHasTheSequencesThePopupsStart) {
  for (const char* file :
       {"resource/common/finishtalepopup.xml", "resource/common/puzzlefinishedpopup.xml"}) {
    auto doc = parse(file);
    ASSERT_TRUE(doc);
    std::vector<const XmlNode*> items;
    collectItems(*doc->first("scene")->first("layer"), items);
    // Names from all sequence groups of the figure are pooled, so the two sequences may sit in
    // different groups.
    std::set<std::string> names;
    for (const XmlNode* item : items)
      if (attr(*item, "@id") == "dragonanimation")
        for (const auto& g : (*item)["sequences"])
          for (const auto& q : (*g)["sequence"]) names.insert(attr(*q, "@name"));
    // Both names are required in each file; having one of them is not enough.
    EXPECT_TRUE(names.count("okdelayed") && names.count("idle")) << file;
  }
}

}  // namespace

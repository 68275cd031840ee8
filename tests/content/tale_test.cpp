// The tale definition book.xml: metadata and scenes, the files and sounds each scene names, text
// and narration in every language, and every action aimed at something that exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets.h"
#include "engine/audio/simmixer.h"

namespace fs = std::filesystem;
using namespace content;

namespace {

// The result is never empty, because it starts with one empty string: "" gives one empty part and
// "a;" gives "a" and "". Callers rely on this when they read the first part without checking the
// size.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

// hasTargets tells an action written without a target field from one that has the field. Only the
// first kind may fall back to the item that carries the action.
struct Action {
  std::string event, name;
  std::vector<std::string> targets, params;
  bool hasTargets = false;
};

// The actions text as the trigger engine reads it: ";" between actions,
// "event:(name,[ids],[params])".
std::vector<Action> parseActions(const std::string& text, const std::string& where) {
  // For example "e:(show,[a|b],[1])" splits at the colon into "e" and the call. The text between
  // the outer parentheses splits at commas into three fields, giving the name show, the targets a
  // and b and the parameter 1.
  std::vector<Action> out;
  // A trailing ";" leaves an empty last piece, which is reported as malformed.
  for (const auto& piece : split(text, ';')) {
    auto parts = split(piece, ':');
    // Faults are reported with ADD_FAILURE and the piece is skipped, so the remaining actions are
    // still read. A fatal ASSERT would not compile here, since it returns without a value.
    if (parts.size() < 2) {
      ADD_FAILURE() << where << ": malformed action " << piece;
      continue;
    }
    const auto open = parts[1].find('('), close = parts[1].rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
      ADD_FAILURE() << where << ": no parenthesised call in " << piece;
      continue;
    }
    // Commas divide the fields, which is why entries within a list are separated by "|" and cannot
    // contain a comma.
    auto fields = split(parts[1].substr(open + 1, close - open - 1), ',');
    Action a{parts[0], fields[0], {}, {}, false};
    // The first and last characters are dropped as the brackets, without looking at what they are.
    // "[]" therefore gives one empty entry, while a field shorter than two characters gives no
    // entries at all.
    auto list = [](const std::string& f) {
      return f.size() >= 2 ? split(f.substr(1, f.size() - 2), '|') : std::vector<std::string>{};
    };
    if (fields.size() > 1) a.targets = list(fields[1]), a.hasTargets = true;
    if (fields.size() > 2) a.params = list(fields[2]);
    out.push_back(a);
  }
  return out;
}

// What an action needs of its targets: an item of a kind, and which parameter is a sound id,
// a sequence id, a transition id or a scene id.
enum class Needs { Nothing, AnyItem, Animation, TextItem, Sound, Sequence, Transition, Scene };
// Every action in the tale must have a row here, since the check on actions fails for a name it
// cannot find. The value picks the case that runs for each target. Sound, Sequence and Scene look
// at the first parameter and ignore the target itself.
const std::map<std::string, Needs>& actionTable() {
  static const std::map<std::string, Needs> t = {
      {"show", Needs::AnyItem},
      {"hide", Needs::AnyItem},
      {"play", Needs::Animation},
      {"playRandomLoop", Needs::Animation},
      {"stop", Needs::Animation},
      {"playTransition", Needs::Transition},
      {"playSequence", Needs::Sequence},
      {"nextParagraph", Needs::TextItem},
      {"previousParagraph", Needs::TextItem},
      {"resetText", Needs::TextItem},
      {"playMusic", Needs::Sound},
      {"stopMusic", Needs::Nothing},
      {"pauseMusic", Needs::Nothing},
      {"resumeMusic", Needs::Nothing},
      {"playAmbience", Needs::Sound},
      {"stopAmbience", Needs::Nothing},
      {"pauseAmbience", Needs::Nothing},
      {"resumeAmbience", Needs::Nothing},
      {"playFX", Needs::Sound},
      {"ticker", Needs::AnyItem},
      {"thunder", Needs::AnyItem},
      {"float", Needs::AnyItem},
      {"gotoScene", Needs::Scene},
      {"gotoSettings", Needs::Nothing},
  };
  return t;
}

// The pointers lead into the trees held by the fixture's book_ and uiDocs_, so a TaleScene must
// not outlive the suite. sequences holds the ids of the scene's own sequences, not the named ones
// inside animation items.
struct TaleScene {
  std::string id;
  const XmlNode* xml;
  std::map<std::string, const XmlNode*> items;  // the scene's own items plus the tale view's layers
  std::set<std::string> sounds, sequences;
};

// The documents are parsed once and shared by all tests of the suite, which only read them. Each
// test calls scenes() to get its own list built from the shared trees.
class Tale : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    book_ = parse(kTale + "book.xml");
    ui_.clear();
    for (const char* f : {"resource/talescreen.xml", "resource/talescreenui/talescreenui.xml"})
      if (auto d = parse(f); d && d->first("scene") && d->first("scene")->first("layer")) {
        // ui_ stores bare pointers into this document, so the document is kept alive beside it
        // until the suite ends.
        uiDocs_.push_back(d);
        collectItems(*d->first("scene")->first("layer"), ui_);
      }
  }
  static void TearDownTestSuite() {
    book_.reset();
    uiDocs_.clear();
    ui_.clear();
  }

  std::vector<TaleScene> scenes() const {
    std::vector<TaleScene> out;
    // A book that did not load gives an empty list instead of a crash, and loops over the scenes
    // then have nothing to do. The metadata test is the one that asserts the book is there.
    if (!book_ || !book_->first("book") || !book_->first("book")->first("scenes")) return out;
    for (const auto& s : (*book_->first("book")->first("scenes"))["scene"]) {
      TaleScene t{attr(*s, "@id"), s.get(), {}, {}, {}};
      // The tale view's items go in first and emplace does not overwrite, so on a shared id the
      // tale view's item is kept and the scene's is left out. Among the scene's items the first
      // one wins too.
      for (const XmlNode* i : ui_) t.items.emplace(attr(*i, "@id"), i);
      for (const auto& layers : (*s)["layers"])
        for (const auto& layer : (*layers)["layer"]) {
          std::vector<const XmlNode*> items;
          collectItems(*layer, items);
          for (const XmlNode* i : items) t.items.emplace(attr(*i, "@id"), i);
        }
      // Sounds are known by their id here, because actions refer to them that way; the file name
      // is the element's text.
      for (const auto& p : (*s)["preloading"])
        for (const auto& snd : (*p)["sound"]) t.sounds.insert(attr(*snd, "@id"));
      for (const auto& g : (*s)["sequences"])
        for (const auto& q : (*g)["sequence"]) t.sequences.insert(attr(*q, "@id"));
      out.push_back(std::move(t));
    }
    return out;
  }

  static XmlNodePtr book_;
  static std::vector<XmlNodePtr> uiDocs_;
  static std::vector<const XmlNode*> ui_;
};
XmlNodePtr Tale::book_;
std::vector<XmlNodePtr> Tale::uiDocs_;
std::vector<const XmlNode*> Tale::ui_;

TEST_F(Tale, BookHasLocalizedMetadataAndFifteenBrowsableScenes) {
  ASSERT_TRUE(book_ && book_->first("book"));
  const XmlNode& book = *book_->first("book");
  EXPECT_EQ(attr(book, "@id"), "chispa");
  EXPECT_TRUE(book.childValue("author"));
  const std::set<std::string> all(kLangs.begin(), kLangs.end());
  for (const char* tag : {"title", "description", "collection"}) {
    ASSERT_TRUE(book.first(tag)) << tag;
    EXPECT_EQ(translationLangs(*book.first(tag)), all) << tag;
  }
  auto list = scenes();
  // The count is exact, so adding or removing a scene means changing this number as well.
  ASSERT_EQ(list.size(), 15u);
  std::set<std::string> ids;
  for (const auto& s : list) {
    // insert gives false in second when the id is already in the set, which is how a repeat shows
    // up.
    EXPECT_TRUE(ids.insert(s.id).second) << "scene id " << s.id << " repeats";
    EXPECT_EQ(attr(*s.xml, "@type"), "bookscene") << s.id;
    EXPECT_EQ(attr(*s.xml, "@browse"), "1") << s.id;
    ASSERT_TRUE(s.xml->first("pages") && s.xml->first("layers")) << s.id;
    for (const auto& page : (*s.xml->first("pages"))["page"]) {
      // stod throws on a missing or non-numeric bound, which gtest reports as a failure of this
      // test. The bounds must also be strictly rising, so equal values fail.
      const double b1 = std::stod(attr(*page, "@bound1")), b2 = std::stod(attr(*page, "@bound2"));
      EXPECT_LT(b1, b2) << s.id;
    }
  }
}

TEST_F(Tale, EverySceneNamesOnlyExistingFilesAndPreloadsInEveryVoice) {
  for (const auto& s : scenes()) {
    for (const auto& p : (*s.xml)["preloading"])
      for (const auto& snd : (*p)["sound"])
        for (const auto& lang : kLangs) {
          // A sound is named once in the book and looked up in each language's folder, so one
          // preloading entry needs a file for every entry of kLangs.
          const std::string f = kTale + "sound/" + lang + "/" + snd->value().value_or("");
          EXPECT_TRUE(exists(f)) << s.id << " preloads " << f;
        }
    for (const auto& layers : (*s.xml)["layers"])
      for (const auto& layer : (*layers)["layer"]) {
        std::vector<const XmlNode*> items;
        collectItems(*layer, items);
        for (const XmlNode* item : items) {
          for (const auto& f : filesOf(*item, kTale))
            EXPECT_TRUE(exists(f)) << s.id << " names " << f;
          if (attr(*item, "@type") == "animation") checkAnimation(*item, kTale, s.id);
          checkDisplaySize(*item, kTale, s.id);
        }
      }
  }
}

// Tablets and tall phones show the scenes at 1.5 to 2 device pixels a unit.
TEST_F(Tale, EveryPictureOfTheScenesHasItsDoubleSizeFile) {
  // The counter guards against a check that passes because it found nothing to look at. It counts
  // uses, so a picture named by two scenes adds two.
  int pictures = 0;
  for (const auto& s : scenes())
    for (const auto& layers : (*s.xml)["layers"])
      for (const auto& layer : (*layers)["layer"]) {
        std::vector<const XmlNode*> items;
        collectItems(*layer, items);
        for (const XmlNode* item : items)
          for (const auto& f : filesOf(*item, kTale))
            if (fs::path(f).extension() != ".json") {
              // filesOf also returns .json files, which are not pictures and so are left out of
              // the double-size check.
              checkTwin(f, s.id);
              ++pictures;
            }
      }
  EXPECT_GE(pictures, 45);
}

TEST_F(Tale, EverySceneHasItsTextAndNarrationInEveryLanguage) {
  // With exceptions turned off, a parse error gives a discarded value instead of a throw. A
  // missing file ends the same way, since its text is replaced by an empty string, which is not
  // valid JSON.
  auto durations = nlohmann::json::parse(
      slurp(kRoot + "/tools/content/sound/durations.json").value_or(""), nullptr, false);
  ASSERT_FALSE(durations.is_discarded())
      << "tools/content/sound/durations.json is missing or broken";
  const std::set<std::string> all(kLangs.begin(), kLangs.end());
  for (const auto& s : scenes()) {
    // text1 is the id every scene must give its story text; the checks below read the words and
    // the narration from this one item.
    auto it = s.items.find("text1");
    ASSERT_NE(it, s.items.end()) << s.id << " has no text1";
    const XmlNode& text = *it->second;
    EXPECT_EQ(attr(text, "@type"), "scrolltext") << s.id;
    ASSERT_TRUE(text.first("paragraph")) << s.id;
    EXPECT_EQ(translationLangs(*text.first("paragraph")), all) << s.id;
    for (const auto& t : (*text.first("paragraph"))["translation"]) {
      // Line break marks and long dashes become spaces, so words joined only by them count
      // separately: "one{linebreak}two" is two words.
      std::istringstream words(
          std::regex_replace(t->value().value_or(""), std::regex("\\{linebreak\\}|—"), " "));
      int n = 0;
      // A piece counts as a word if it holds a letter, a digit or a byte from 0x80 up. The last
      // part covers accented letters in UTF-8, so "à" counts, while a lone "-" or "..." does not.
      for (std::string w; words >> w;)
        n += std::any_of(w.begin(), w.end(),
                         [](unsigned char c) { return std::isalnum(c) || c >= 0x80; });
      // Both limits are included: 40 and 90 words pass, 39 and 91 fail.
      EXPECT_TRUE(n >= 40 && n <= 90)
          << s.id << " " << attr(*t, "@lang") << " has " << n << " words";
    }
    // The item names a single speech file; the language is chosen by the folder it is read from.
    const std::string speech = text.childValue("speech").value_or("");
    ASSERT_FALSE(speech.empty()) << s.id << " text1 has no speech";
    for (const auto& lang : kLangs) {
      const std::string f = kTale + "sound/" + lang + "/" + speech;
      auto ms = mp3DurationMs(f);
      ASSERT_TRUE(ms) << f << " is missing or holds no audio";
      // Both keys are checked before the value is read, because indexing a missing key would
      // insert a null, and converting that to a number throws.
      ASSERT_TRUE(durations.contains(lang) && durations[lang].contains(speech))
          << "no duration for " << f;
      const double known = durations[lang][speech].get<double>();
      // Times are in milliseconds, so a narration must last more than five seconds.
      EXPECT_GT(known, 5000) << f;
      // The measured length may be off by up to 150 ms either way: for a listed 12000, anything
      // from 11850 to 12150 passes. A re-recorded narration therefore needs its entry in
      // durations.json updated.
      EXPECT_NEAR(*ms, known, 150.0) << f << ": durations.json is out of date";
    }
    // the text layer is the one the text setting hides
    bool inTextLayer = false;
    // Only items directly under a layer are looked at, so a text1 nested inside another item does
    // not count as being in the text layer.
    for (const auto& layers : (*s.xml)["layers"])
      for (const auto& layer : (*layers)["layer"])
        if (attr(*layer, "@istext") == "1")
          for (const auto& item : (*layer)["item"]) inTextLayer |= attr(*item, "@id") == "text1";
    EXPECT_TRUE(inTextLayer) << s.id << ": text1 belongs in the layer with istext 1";
  }
}

// The test first gathers the actions of the scene, its pages, its items and its sequences into one
// list, then checks each against the scene. Gathering first lets one switch serve all sources.
TEST_F(Tale, ActionsNameExistingItemsSoundsSequencesTransitionsAndScenes) {
  const auto list = scenes();
  // The ids of all scenes are collected before any check, so gotoScene may point to a later scene
  // as well as an earlier one.
  std::set<std::string> sceneIds;
  for (const auto& s : list) sceneIds.insert(s.id);
  for (const auto& s : list) {
    // every actions text of the scene, with its source's id ("" inside sequences)
    std::vector<std::pair<std::string, std::string>> texts;
    texts.emplace_back("mainScene", attr(*s.xml, "@actions"));
    for (const auto& p : (*s.xml)["pages"])
      for (const auto& page : (*p)["page"])
        texts.emplace_back(attr(*page, "@id"), attr(*page, "@actions"));
    // The items include those of the tale view, so their actions are checked again in each scene,
    // against that scene's own items and sounds.
    for (const auto& [id, item] : s.items) texts.emplace_back(id, attr(*item, "@actions"));
    std::vector<Action> actions;
    for (const auto& [source, text] : texts)
      if (!text.empty())
        for (auto& a : parseActions(text, s.id)) {
          // An action without a target field applies to whatever carries it. A "show" written that
          // way on item x is checked as if it named x.
          if (!a.hasTargets) a.targets = {source};
          actions.push_back(a);
        }
    for (const auto& g : (*s.xml)["sequences"])
      for (const auto& q : (*g)["sequence"]) {
        const auto tasks = (*q)["task"];
        // This has to be fatal: the next check reads the last task, and with no tasks the index
        // size() - 1 would wrap around.
        ASSERT_FALSE(tasks.empty()) << s.id << " sequence " << attr(*q, "@id");
        EXPECT_NE(attr(*tasks[tasks.size() - 1], "@actions"), "pause")
            << s.id << ": a sequence cannot end with a pause";
        for (std::size_t i = 0; i < tasks.size(); ++i) {
          const std::string text = attr(*tasks[i], "@actions");
          // A pause is the bare word with no event or call, so parseActions would report it as
          // malformed. It is handled first, and it needs no time.
          if (text == "pause") {
            EXPECT_FALSE(i + 1 < tasks.size() && attr(*tasks[i + 1], "@actions") == "pause")
                << s.id << ": two pauses in a row";
            continue;
          }
          EXPECT_TRUE(tasks[i]->hasAttr("@time")) << s.id << ": a task without time";
          for (auto& a : parseActions(text, s.id)) {
            // Tasks have no carrying item to fall back on, so their targets must be written out.
            // Without any, the loop over targets below would also have nothing to check.
            EXPECT_TRUE(a.hasTargets)
                << s.id << ": an action in a sequence without targets does nothing: " << a.name;
            actions.push_back(a);
          }
        }
      }
    for (const auto& a : actions) {
      auto need = actionTable().find(a.name);
      ASSERT_NE(need, actionTable().end()) << s.id << ": unknown action " << a.name;
      // The first parameter is the name or id that most cases look up. It is empty when none was
      // given, so a lookup that needs it then normally fails with a blank in the message.
      const std::string p1 = a.params.empty() ? "" : a.params[0];
      // All checks sit inside this loop and run once per target. An empty "[]" still counts as one
      // blank target, so a playFX written with it has its sound checked.
      for (const auto& target : a.targets) {
        // Unknown targets give null instead of failing here, because some cases do not need an
        // item. Cases that read the item must test it first.
        const XmlNode* item = s.items.count(target) ? s.items.at(target) : nullptr;
        switch (need->second) {
          case Needs::AnyItem:
            EXPECT_TRUE(item) << s.id << ": " << a.name << " on unknown item " << target;
            break;
          case Needs::Animation: {
            if (!item || attr(*item, "@type") != "animation") {
              ADD_FAILURE() << s.id << ": " << a.name << " needs an animation: " << target;
              break;
            }
            // Animations are started by the name of a sequence inside the item. This is separate
            // from playSequence, which uses the ids of the scene's own sequences.
            std::set<std::string> names;
            for (const auto& g : (*item)["sequences"])
              for (const auto& q : (*g)["sequence"]) names.insert(attr(*q, "@name"));
            // stop needs an animation as its target but no sequence name.
            if (a.name != "stop") {
              EXPECT_TRUE(names.count(p1)) << s.id << ": " << target << " has no sequence " << p1;
            }
            // An optional further sequence name sits at index 2 for play and at index 3 for the
            // others. With the parameters a, 1, b, play has both a and b checked; when the entry
            // is absent or blank, only the first name matters.
            const std::size_t nextAt = a.name == "play" ? 2 : 3;
            if (a.params.size() > nextAt && !a.params[nextAt].empty()) {
              EXPECT_TRUE(names.count(a.params[nextAt]))
                  << s.id << ": " << target << " has no sequence " << a.params[nextAt];
            }
            break;
          }
          case Needs::TextItem:
            EXPECT_TRUE(item &&
                        (attr(*item, "@type") == "scrolltext" || attr(*item, "@type") == "text"))
                << s.id << ": " << target;
            break;
          case Needs::Transition: {
            if (!item) {
              ADD_FAILURE() << s.id << ": playTransition on unknown item " << target;
              break;
            }
            std::set<std::string> ids;
            // Transitions belong to the target item, so the same id may be valid on one target and
            // unknown on another.
            for (const auto& g : (*item)["transitions"])
              for (const auto& t : (*g)["transition"]) ids.insert(attr(*t, "@id"));
            EXPECT_TRUE(ids.count(p1)) << s.id << ": " << target << " has no transition " << p1;
            break;
          }
          case Needs::Sound:
            // The sound must be in this scene's own preloading list; being preloaded by another
            // scene is not enough.
            EXPECT_TRUE(s.sounds.count(p1)) << s.id << ": sound " << p1 << " is not preloaded";
            break;
          case Needs::Sequence:
            EXPECT_TRUE(s.sequences.count(p1)) << s.id << ": no sequence " << p1;
            break;
          case Needs::Scene:
            EXPECT_TRUE(sceneIds.count(p1)) << s.id << ": no scene " << p1;
            break;
          case Needs::Nothing:
            break;
        }
      }
    }
  }
}

TEST_F(Tale, UsesEveryKindOfActionAndSequenceAcrossTheScenes) {
  std::set<std::string> used;
  bool looped = false, paused = false;
  // Only the names are kept, since targets and parameters are checked by the test on actions.
  // Pauses are skipped because they are not in the form parseActions reads.
  auto scan = [&](const std::string& text) {
    if (text.empty() || text == "pause") return;
    for (const auto& a : parseActions(text, "book.xml")) used.insert(a.name);
  };
  for (const auto& s : scenes()) {
    scan(attr(*s.xml, "@actions"));
    // Actions on the tale view's items count as used too, even if no scene's own item has them.
    for (const auto& [id, item] : s.items) scan(attr(*item, "@actions"));
    for (const auto& p : (*s.xml)["pages"])
      for (const auto& page : (*p)["page"]) scan(attr(*page, "@actions"));
    for (const auto& g : (*s.xml)["sequences"])
      for (const auto& q : (*g)["sequence"]) {
        // The presence of the attribute is enough; its value is not read.
        looped |= q->hasAttr("@loop");
        for (const auto& t : (*q)["task"]) {
          paused |= attr(*t, "@actions") == "pause";
          scan(attr(*t, "@actions"));
        }
      }
  }
  // This is a chosen part of the action table: nextParagraph and the stop, pause and resume
  // actions for music and ambience may go unused.
  for (const char* name : {"show", "hide", "play", "playRandomLoop", "stop", "playTransition",
                           "playSequence", "resetText", "playMusic", "playAmbience", "playFX",
                           "ticker", "thunder", "float", "gotoScene"})
    EXPECT_TRUE(used.count(name)) << "no scene uses " << name;
  EXPECT_TRUE(looped) << "no sequence loops";
  EXPECT_TRUE(paused) << "no sequence pauses";
}

TEST_F(Tale, EverySoundDecodesInTheAppsMixerAtItsKnownLength) {
  // the scroll text divides by the length the mixer reports, so that is the one that counts
  auto durations = nlohmann::json::parse(
      slurp(kRoot + "/tools/content/sound/durations.json").value_or(""), nullptr, false);
  ASSERT_FALSE(durations.is_discarded());
  // The test only loads, measures and disposes of sounds and plays none, so a function that always
  // returns 0.0 is enough for the mixer.
  engine::SimulatedMixer mixer([] { return 0.0; });
  // A set, so a file shared by several scenes is decoded once per language and not once per scene.
  std::set<std::string> files;
  for (const auto& s : scenes()) {
    for (const auto& p : (*s.xml)["preloading"])
      for (const auto& snd : (*p)["sound"]) files.insert(snd->value().value_or(""));
    // The narration is added separately because text1 names it in its own element, and it need not
    // be among the preloaded sounds.
    if (auto it = s.items.find("text1"); it != s.items.end())
      files.insert(it->second->childValue("speech").value_or(""));
  }
  for (const auto& lang : kLangs)
    for (const auto& f : files) {
      const std::string rel = kTale + "sound/" + lang + "/" + f;
      if (!exists(rel)) continue;  // reported by the file checks
      auto sound = mixer.loadSound(kAssets + rel);
      ASSERT_TRUE(sound && sound->isLoaded()) << rel << " does not decode";
      EXPECT_GT(sound->durationMs(), 50) << rel;
      // Sounds without an entry in durations.json only have to decode and last more than 50 ms.
      // Those with one must match it within 60 ms, which is tighter than the 150 ms allowed in the
      // narration test.
      if (durations.contains(lang) && durations[lang].contains(f)) {
        EXPECT_NEAR(sound->durationMs(), durations[lang][f].get<double>(), 60.0) << rel;
      }
      // Each sound is released before the next is loaded, so the decoded files do not pile up in
      // the mixer.
      mixer.dispose(sound);
    }
  // These sounds lie outside the tale's folder and have one file for all languages, so they are
  // listed by name and checked without a known length.
  for (const char* s :
       {"mainmusic", "finishpuzzlemusic", "tap", "snap", "sparkle", "crowd", "quillabee"}) {
    auto sound = mixer.loadSound(kAssets + "resource/sound/" + s + ".mp3");
    // A failure here is not fatal, so one run reports every broken file in the list. That is also
    // why the result may still be null at the dispose below.
    EXPECT_TRUE(sound && sound->isLoaded() && sound->durationMs() > 50)
        << s << ".mp3 does not decode";
    if (sound) mixer.dispose(sound);
  }
}

}  // namespace

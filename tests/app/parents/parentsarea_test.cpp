// The parents area: the language row and a change to each language through the reload, the
// store, rating and support buttons for each store with the launcher recording what would
// open, the support e-mail's encoding and what its body may say, the credits, and the ways
// back (button and back key), also without the description file and on other screen shapes.
#include "app/scenes/parentsarea.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <regex>

#include "app/core/booksystem/bookmanager.h"
#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "app/util/appsettings.h"
#include "support.h"

namespace {

using fabula::ParentsArea;

// An empty scene that stands in for the choice screen, since these tests check just the name of
// the scene they arrive at.
class Target : public engine::Scene {};

// Adds a book manager with the tale's book and a target for the way back to the base fixture. Its
// helpers look the area up anew on each call, because a language change replaces the scene and an
// older pointer would show the old one.
class AreaTest : public parentstest::ParentsTest {
 protected:
  // The base set-up comes first, as the lines below use gConfig and the scene manager.
  void SetUp() override {
    ParentsTest::SetUp();
    fabula::gBookManager = std::make_shared<fabula::BookManager>();
    fabula::gBookManager->loadFromFile("book.xml", "library/" + fabula::gConfig->pTaleId + "/",
                                       engine::Folder::Resource);
    scenes().registerScene<Target>("choosepuzzle");
  }
  // Scenes go before the book manager is released, so that no scene of this test is left while the
  // global is null. The base class then restores the device, the store and the launcher.
  void TearDown() override {
    scenes().removeAll();
    fabula::gBookManager.reset();
    ParentsTest::TearDown();
  }
  std::shared_ptr<ParentsArea> area() {
    return std::dynamic_pointer_cast<ParentsArea>(scenes().getScene("parentsarea"));
  }
  // Ends once the fade is over and the area is current. A timeout is recorded but does not stop
  // the test, so callers ASSERT the pointer.
  std::shared_ptr<ParentsArea> openArea() {
    scenes().gotoScene("parentsarea", engine::SceneOptions{.effect = "fade", .time = 300});
    EXPECT_TRUE(runUntil([&] { return settled() && current() == "parentsarea"; }, 2000));
    return area();
  }
  // Searches the area on screen now. The result is null when there is no area or no such name, and
  // the last match wins if a name occurs twice.
  engine::ObjectPtr named(const std::string& name) {
    engine::ObjectPtr found;
    std::function<void(const engine::ObjectPtr&)> walk = [&](const engine::ObjectPtr& o) {
      if (o->name == name) found = o;
      if (auto g = std::dynamic_pointer_cast<engine::Group>(o))
        for (const auto& c : g->children()) walk(c);
    };
    if (auto a = area()) walk(a->view);
    return found;
  }
  // The text a simple text item of the area shows now.
  std::string shownText(const std::string& id) {
    // Returns the first Text directly inside the named group. A missing group or text gives a
    // bracketed message instead of a crash, so the failed comparison says what was absent.
    auto group = std::dynamic_pointer_cast<engine::Group>(named(id));
    if (!group) return "(no " + id + ")";
    for (const auto& c : group->children())
      if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) return t->text();
    return "(no text in " + id + ")";
  }
  static bool isColour(const engine::Color& c, int r, int g, int b) {
    return std::abs(c.r * 255 - r) < 0.5 && std::abs(c.g * 255 - g) < 0.5 &&
           std::abs(c.b * 255 - b) < 0.5;
  }
  // Needs an open area, as it uses area() unchecked. An unknown code gives null, which tapOn
  // reports.
  std::shared_ptr<fabula::LanguageLabel> label(const std::string& code) {
    for (const auto& l : area()->labels())
      if (l->pLang == code) return l;
    return nullptr;
  }
};

TEST_F(AreaTest, TheLanguageRowNamesEachLanguageInOrderWithTheCurrentOneHighlighted) {
  auto a = openArea();
  ASSERT_TRUE(a);
  EXPECT_EQ(sink->count("parents_area"), 1);
  const auto& languages = fabula::gConfig->pAvailableLanguages;
  // Fixes the order first, since the loop below pairs labels with languages by index.
  ASSERT_EQ(languages, (std::vector<std::string>{"es", "en", "fr", "de", "it"}));
  // Each language is named in its own words, whichever language is set.
  const std::map<std::string, std::string> names = {{"es", "Español"},
                                                    {"en", "English"},
                                                    {"fr", "Français"},
                                                    {"de", "Deutsch"},
                                                    {"it", "Italiano"}};
  // An ASSERT, because the loop indexes labels() by the number of languages and must not run past
  // its end.
  ASSERT_EQ(a->labels().size(), languages.size());
  for (size_t i = 0; i < languages.size(); ++i) {
    const auto& l = a->labels()[i];
    EXPECT_EQ(l->pLang, languages[i]);
    EXPECT_EQ(l->text->text(), names.at(languages[i]));
    EXPECT_EQ(l->text->font(), "Questrian");
    EXPECT_EQ(l->text->fontSize(), 24);
    if (languages[i] == "en")
      EXPECT_TRUE(isColour(l->text->color(), 148, 53, 185));
    else
      EXPECT_TRUE(isColour(l->text->color(), 100, 100, 100)) << languages[i];
    // The first label has no left neighbour. For the others, the gap runs from the right edge of
    // one text to the left edge of the next.
    if (i) {
      const engine::Rect left = a->labels()[i - 1]->text->contentBounds();
      const engine::Rect right = l->text->contentBounds();
      EXPECT_NEAR(right.xMin - left.xMax, ParentsArea::kLabelGap, 0.5) << languages[i];
    }
  }
  // The row stands centred on its point of the canvas.
  const engine::Rect first = a->labels().front()->text->contentBounds();
  const engine::Rect last = a->labels().back()->text->contentBounds();
  // contentBounds() gives content coordinates, so the canvas point has to be converted before the
  // two can be compared.
  const engine::Point centre = engine::displayConfig().canvasToContent(480, 280);
  EXPECT_NEAR((first.xMin + last.xMax) / 2, centre.x, 0.5);
  EXPECT_NEAR((first.yMin + first.yMax) / 2, centre.y, 0.5);

  // The current language's label does nothing.
  mixer->clearCalls();
  tapOn(label("en"));
  harness->wait(500);
  EXPECT_EQ(plays("tap"), 0);
  // The same object as before the tap, so no reload took place.
  EXPECT_EQ(area(), a);
  EXPECT_EQ(fabula::gConfig->getLanguage(), "en");
}

// The two texts are what the rebuilt area must show in that language; the code also serves as the
// test's name.
struct LanguageCase {
  const char* code;
  const char* areaTitle;  // as the description file translates it
  const char* credits;
};

class LanguageChange : public AreaTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageChange, SavesItAndComesBackRebuiltInIt) {
  const LanguageCase c = GetParam();
  auto before = openArea();
  ASSERT_TRUE(before);
  mixer->clearCalls();
  tapOn(label(c.code));
  EXPECT_EQ(plays("tap"), 1);
  // Checked right after the tap, before the wait for the new screen, so the setting must change
  // before the reload ends.
  EXPECT_EQ(fabula::gConfig->getLanguage(), c.code);
  // A screen of its own, built anew: going to the screen already shown would change nothing.
  ASSERT_TRUE(runUntil([&] { return settled() && area() && area() != before; }, 2000));
  // Held until now so that the rebuilt area could not take the old one's address, which would have
  // made the two pointers look equal.
  before.reset();
  harness->wait(500);
  EXPECT_EQ(current(), "parentsarea");
  // One event for the first opening and one for the rebuilt screen.
  EXPECT_EQ(sink->count("parents_area"), 2);

  EXPECT_EQ(shownText("areatitle"), c.areaTitle);
  EXPECT_EQ(shownText("credits"), c.credits);
  for (const auto& l : area()->labels())
    EXPECT_TRUE(isColour(l->text->color(), l->pLang == c.code ? 148 : 100,
                         l->pLang == c.code ? 53 : 100, l->pLang == c.code ? 185 : 100))
        << l->pLang;
  // Saved at once, for the next launch.
  fabula::Config reread("en");
  // A second Config shows what was really stored and not just what gConfig holds in memory. No
  // case uses "en", so the "en" given to the constructor cannot be mistaken for the saved value.
  reread.init();
  EXPECT_EQ(reread.getLanguage(), c.code);

  // And back to English.
  tapOn(label("en"));
  ASSERT_TRUE(runUntil([&] { return settled() && fabula::gConfig->getLanguage() == "en"; }, 2000));
  harness->wait(300);
  EXPECT_EQ(shownText("areatitle"), "Parents' area");
  EXPECT_TRUE(isColour(label("en")->text->color(), 148, 53, 185));
}

// "en" is left out because it is the language already set: its label does nothing, and the wait
// for a new area would time out.
INSTANTIATE_TEST_SUITE_P(
    Languages, LanguageChange,
    ::testing::Values(LanguageCase{"es", "Zona de padres", "Chispa y la estrella perdida - Fabula"},
                      LanguageCase{"fr", "Espace parents", "Chispa et l'étoile perdue - Fabula"},
                      LanguageCase{"de", "Elternbereich",
                                   "Chispa und der verlorene Stern - Fabula"},
                      LanguageCase{"it", "Area genitori", "Chispa e la stella perduta - Fabula"}),
    [](const auto& info) { return std::string(info.param.code); });

TEST_F(AreaTest, TheCreditsNameTheTranslatedTitleAndTheAuthor) {
  ASSERT_TRUE(openArea());
  EXPECT_EQ(shownText("credits"), "Chispa and the Lost Star - Fabula");
}

// What each button opens for each store; the launcher records instead of opening.
struct StoreCase {
  // Copied into gStore before the area opens; the base TearDown puts the old value back.
  const char* store;
  const char* moreApps;  // "" when nothing may open
  const char* rating;
};

class StoreButtons : public AreaTest, public ::testing::WithParamInterface<StoreCase> {};

// Presses both buttons in turn and compares the sound, the usage event and the address given to
// the launcher. The event is expected even where the store lets nothing open.
TEST_P(StoreButtons, OpenWhatTheStoreAllowsAndReportIt) {
  const StoreCase c = GetParam();
  fabula::gStore = c.store;
  ASSERT_TRUE(openArea());
  struct Press {
    const char* button;
    const char* event;  // "" for none
    std::string opens;
  };
  // "developer page" is a marker and not an address: it is replaced here by the one from the
  // settings. Any other text gives an empty string, which means that nothing may open.
  const std::string moreApps =
      std::string(c.moreApps) == "developer page" ? fabula::appSettings().developerPage : "";
  for (const Press& p : {Press{"moreappsbutton", "more_apps_button", moreApps},
                         Press{"rateitbutton", "rate_it_button", c.rating}}) {
    SCOPED_TRACE(p.button);
    opened.clear();
    mixer->clearCalls();
    const size_t events = sink->events.size();
    tapOn(named(p.button));
    EXPECT_EQ(plays("tap"), 1);
    // Must hold before back() is read: exactly one new event, so the last one belongs to this
    // press.
    ASSERT_EQ(sink->events.size(), events + 1);
    EXPECT_EQ(sink->events.back().name, p.event);
    EXPECT_FALSE(sink->events.back().hasParams);
    // The message calls opened.front(), which would be invalid on an empty list, but gtest
    // evaluates it only when the check fails, and then the list has an entry.
    if (p.opens.empty())
      EXPECT_TRUE(opened.empty()) << opened.front();
    else
      EXPECT_EQ(opened, std::vector<std::string>{p.opens});
  }
  EXPECT_EQ(current(), "parentsarea");
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StoreButtons,
    ::testing::Values(
        StoreCase{"google", "developer page",
                  "https://play.google.com/store/apps/details?id=com.quillabee.fabula"},
        StoreCase{"amazon", "", "https://www.amazon.com/gp/mas/dl/android?p=com.quillabee.fabula"},
        StoreCase{"apple", "", ""}),
    [](const auto& info) { return std::string(info.param.store); });

// Turns each "%XX" into one byte, so "%0D%0A" becomes CR LF, and copies the rest unchanged. A
// cut-off escape such as "%4" at the end is copied as it stands, while "%zz" would make stoi
// throw.
std::string percentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // Skips the two hex digits; the loop's own step passes the percent sign.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST_F(AreaTest, TheSupportMailIsEncodedAndNamesOnlyTheVersionAndThePlatform) {
  // Changes a copy of the device and sets it back as a whole, with a model and a country that are
  // easy to find in the body. The base TearDown restores the saved device.
  engine::DeviceInfo device = engine::device();
  device.platformName = "Linux";
  device.model = "Pixel 7 Pro";
  device.localeCountry = "NZ";
  engine::setDevice(device);
  ASSERT_TRUE(openArea());
  const size_t events = sink->events.size();
  mixer->clearCalls();
  tapOn(named("supportemail"));
  EXPECT_EQ(plays("tap"), 1);
  EXPECT_EQ(sink->events.size(), events) << "no usage event for the e-mail";
  ASSERT_EQ(opened.size(), 1u);

  // The match keeps iterators into opened[0], so the list must not change while m is in use. A
  // full match has four entries, the whole address and three groups; a mismatch leaves none.
  const std::smatch m = [&] {
    std::smatch found;
    std::regex_match(opened[0], found, std::regex("mailto:([^?]+)\\?subject=([^&]*)&body=(.*)"));
    return found;
  }();
  ASSERT_EQ(m.size(), 4u) << opened[0];
  EXPECT_EQ(m[1].str(), fabula::appSettings().supportEmail);
  // Only unreserved characters and escapes with upper-case hex digits may appear. A raw space, "&"
  // or line break in the subject or body fails here.
  const std::regex encoded("([A-Za-z0-9._~-]|%[0-9A-F]{2})*");
  EXPECT_TRUE(std::regex_match(m[2].str(), encoded)) << m[2];
  EXPECT_TRUE(std::regex_match(m[3].str(), encoded)) << m[3];
  EXPECT_EQ(percentDecode(m[2].str()), fabula::appSettings().supportSubject);
  EXPECT_NE(fabula::appSettings().supportSubject.find('['), std::string::npos)
      << "the subject names the app in square brackets";

  const std::string body = percentDecode(m[3].str());
  EXPECT_NE(body.find("Fabula " + fabula::appVersion()), std::string::npos) << body;
  EXPECT_NE(body.find("Linux"), std::string::npos) << body;
  for (const char* secret : {"Pixel", "NZ"}) EXPECT_EQ(body.find(secret), std::string::npos);
  EXPECT_TRUE(std::regex_match(fabula::appVersion(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")))
      << "the build passes its version: " << fabula::appVersion();
  // Line breaks go out as CR LF, as mail programs expect.
  EXPECT_NE(m[3].str().find("%0D%0A"), std::string::npos);
  // A blank line must read "%0D%0A%0D%0A"; two line feeds in a row would mean that a CR was left
  // out.
  EXPECT_EQ(m[3].str().find("%0A%0A"), std::string::npos);
}

TEST_F(AreaTest, ASupportAddressThatIsNotPlainOpensNothing) {
  // A settings line that tries to add a second recipient.
  struct Restore {
    // The settings are shared by all tests, so the destructor puts the address back even when an
    // ASSERT ends this test early.
    std::string saved = fabula::appSettings().supportEmail;
    ~Restore() { fabula::appSettings().supportEmail = saved; }
  } restore;
  fabula::appSettings().supportEmail = "support@quillabee.com?cc=someone@else.com";
  ASSERT_TRUE(openArea());
  tapOn(named("supportemail"));
  EXPECT_TRUE(opened.empty());
  // Exactly one log line may mention the e-mail, so the refusal is reported once and not silently.
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& l) { return l.find("e-mail") != std::string::npos; }),
      1);
}

struct BackCase {
  const char* name;
  bool backKey;
  bool withDescription;
};

class WaysBack : public AreaTest, public ::testing::WithParamInterface<BackCase> {};

// Leaves twice in a row by the same way; the second attempt comes while the first is under way and
// must neither sound nor start another change.
TEST_P(WaysBack, LeadToTheChoiceScreenOnce) {
  const BackCase c = GetParam();
  if (!c.withDescription) {
    // A resource folder without the description file, set before the area opens. The back key must
    // still lead out of such a screen.
    const std::string resources = documents + "/resources";
    std::filesystem::create_directories(resources + "/resource");
    engine::folders().setResourceDir(resources);
  }
  ASSERT_TRUE(openArea());
  // Checks both directions: the error must be logged without the file and must not appear with it.
  EXPECT_EQ(logged("Error: Scene XML file doesn't exist"), !c.withDescription);
  mixer->clearCalls();
  for (int i = 0; i < 2; ++i) {
    if (c.backKey)
      harness->key("back");
    else
      tapOn(named("backbutton"));
  }
  EXPECT_EQ(plays("tap"), 1);
  ASSERT_TRUE(runUntil([&] { return settled() && current() == "choosepuzzle"; }, 2000));
  EXPECT_FALSE(logged("[Scene Manager] - Error: unknown scene: choosepuzzle"));
}

INSTANTIATE_TEST_SUITE_P(Ways, WaysBack,
                         ::testing::Values(BackCase{"Button", false, true},
                                           BackCase{"BackKey", true, true},
                                           BackCase{"BackKeyWithoutDescription", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// On every screen shape the back button and the language row stay on the screen.
struct Shape {
  int w, h;
};

class ScreenShapes : public AreaTest, public ::testing::WithParamInterface<Shape> {};

// Opens the area on a device of the given size and requires the back button, the language row and
// the support address to lie at least one unit inside the visible area.
TEST_P(ScreenShapes, KeepTheControlsInside) {
  const Shape s = GetParam();
  // SetUp has already started a device of another set-up, so its scenes are removed before start()
  // runs with the new size. The store, the book manager and the scenes are then set again.
  scenes().removeAll();
  start(s.w, s.h);
  fabula::gStore = "google";
  // No book is loaded this time, as the test looks at positions and not at the credits.
  fabula::gBookManager = std::make_shared<fabula::BookManager>();
  scenes().registerScene<Target>("choosepuzzle");
  scenes().registerScene<parentstest::Below>("below");
  auto a = openArea();
  ASSERT_TRUE(a);
  const engine::Rect area = engine::displayConfig().visibleArea();
  for (const engine::ObjectPtr& o :
       {named("backbutton"), engine::ObjectPtr(a->languageRow()), named("supportemail")}) {
    ASSERT_TRUE(o);
    const engine::Rect b = o->contentBounds();
    EXPECT_GE(b.xMin, area.xMin + 1) << o->name;
    EXPECT_LE(b.xMax, area.xMax - 1) << o->name;
    EXPECT_GE(b.yMin, area.yMin + 1) << o->name;
    EXPECT_LE(b.yMax, area.yMax - 1) << o->name;
  }
  const engine::Rect back = named("backbutton")->contentBounds();
  // The smaller of the left and top distances is tested, so both must keep the margin; half a unit
  // is left for rounding.
  EXPECT_GE(std::min(back.xMin - area.xMin, back.yMin - area.yMin), ParentsArea::kEdgeMargin - 0.5);
}

// The shapes run from 1536 x 2048, where the height is 1.33 times the width, to 1125 x 2436, where
// it is about 2.17 times. The other two are close to 1.78.
INSTANTIATE_TEST_SUITE_P(Devices, ScreenShapes,
                         ::testing::Values(Shape{750, 1334}, Shape{1125, 2436}, Shape{1536, 2048},
                                           Shape{640, 1136}),
                         [](const auto& info) {
                           // Gives names such as "750x1334", with just digits and a letter, as
                           // gtest requires of parameter names.
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace

// Image item: the picture from its file child or its own text, blend modes, and the timing
// of the glow and fade loops, which end with the item.
#include "app/core/booksystem/sceneitems/imageitem.h"

#include <gtest/gtest.h>

#include "../scenelayer/support.h"
#include "app/core/booksystem/scenelayer.h"

using fabula::ImageItem;
using scenetest::element;

namespace {

class ImageItemTest : public scenetest::SceneTest {
 protected:
  // Builds the item without a layer, so whatever a layer would apply, such as the item's own
  // opacity, plays no part unless a test builds one itself.
  std::shared_ptr<ImageItem> make(const std::string& attrs,
                                  const std::string& body = "<file>slot.png</file>") {
    auto item = std::make_shared<ImageItem>();
    auto el = element("<item type=\"image\" id=\"pic\" width=\"96\" height=\"110\" " + attrs + ">" +
                          body + "</item>",
                      "item");
    item->build("pic", el, "resource/parentalgate/", engine::Folder::Resource, nullptr);
    return item;
  }
};

}  // namespace

TEST_F(ImageItemTest, PictureFromFileChildOrOwnTextAtTheGivenSize) {
  for (const char* body : {"<file>slot.png</file>", "slot.png"}) {
    SCOPED_TRACE(body);
    auto item = make("", body);
    ASSERT_TRUE(item->pMainImage);
    EXPECT_FALSE(item->pMainImage->isEmpty());
    EXPECT_FLOAT_EQ(item->pMainImage->width(), 96);
    EXPECT_FLOAT_EQ(item->pMainImage->height(), 110);
    EXPECT_EQ(item->pMainImage->blendMode(), engine::BlendMode::Normal);
    EXPECT_FALSE(item->pEffectImage);
    EXPECT_EQ(item->pType, "image");
    EXPECT_EQ(item->pDisplayGroup, item->pGroup);
    EXPECT_TRUE(item->pGroup->anchorChildren());
    // A picture without an effect must not leave any tween running.
    EXPECT_EQ(engine::runtime().tweens().count(), 0u);
  }
  EXPECT_EQ(make("blend=\"add\"")->pMainImage->blendMode(), engine::BlendMode::Add);
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST_F(ImageItemTest, GlowWaitsForTheDelayOnceThenBreathesEveryTwoSeconds) {
  auto item = make("effect=\"animatedglow\" effectdelay=\"500\"");
  ASSERT_TRUE(item->pEffectImage);
  EXPECT_EQ(item->pGroup->child(1), item->pEffectImage);  // above the picture
  EXPECT_EQ(item->pEffectImage->blendMode(), engine::BlendMode::Add);
  EXPECT_FLOAT_EQ(item->pMainImage->alpha(), 1);
  EXPECT_EQ(item->pEffectDelay, 0);  // only the first cycle waited

  struct Sample {
    double at, alpha;
  };
  // After the 500 ms delay the glow rises to 0.5 in 1000 ms and falls back in another 1000 ms,
  // giving peaks at 1500, 3500 and 5500. Were the delay repeated in each cycle, the second rise
  // would only begin at 3000, where 0.25 is expected.
  const Sample samples[] = {{0, 0},    {500, 0},     {1000, 0.25}, {1500, 0.5}, {2000, 0.25},
                            {2500, 0}, {3000, 0.25}, {3500, 0.5},  {4500, 0},   {5500, 0.5}};
  double now = 0;
  for (const auto& s : samples) {
    // runFor advances by a duration, so each step runs only the time since the previous sample.
    runFor(s.at - now);
    now = s.at;
    EXPECT_NEAR(item->pEffectImage->alpha(), s.alpha, 0.02) << "at " << s.at << " ms";
  }
  // The glow lives in its own image; the picture beneath keeps full alpha throughout.
  EXPECT_FLOAT_EQ(item->pMainImage->alpha(), 1);
}

TEST_F(ImageItemTest, FadePulsesUpToTheItemsAlpha) {
  auto full = make("effect=\"fadeinout\"");
  // This effect animates the picture itself, starting invisible, and creates no second image. It
  // takes 1000 ms up and 1000 ms down.
  EXPECT_FLOAT_EQ(full->pMainImage->alpha(), 0);
  EXPECT_FALSE(full->pEffectImage);
  runFor(1000);
  EXPECT_NEAR(full->pMainImage->alpha(), 1, 0.02);
  runFor(1000);
  EXPECT_NEAR(full->pMainImage->alpha(), 0, 0.02);
  runFor(1000);
  EXPECT_NEAR(full->pMainImage->alpha(), 1, 0.02);

  // Through the layer, the item's own opacity multiplies the pulse's peak.
  fabula::SceneLayer layer;
  layer.build(
      *element("<layer><item type=\"image\" id=\"half\" width=\"96\" height=\"110\" alpha=\"0.5\" "
               "effect=\"fadeinout\" effectdelay=\"200\"><file>slot.png</file></item></layer>"),
      "s", nullptr, "resource/parentalgate/", engine::Folder::Resource);
  auto half = std::static_pointer_cast<ImageItem>(layer.getItemById("half")->item);
  EXPECT_EQ(half->pOriginalAlpha, 0.5);
  // 200 ms of delay plus 1000 ms of rise brings the pulse exactly to its peak.
  runFor(1200);
  EXPECT_NEAR(half->pMainImage->alpha(), 0.5, 0.02);
  // The opacity counts twice: the pulse peaks at 0.5 and the group also has alpha 0.5, so 0.25 is
  // what reaches the screen.
  EXPECT_NEAR(half->pMainImage->alpha() * half->pDisplayGroup->alpha(), 0.25, 0.02);
  layer.destroy();
}

TEST_F(ImageItemTest, UnknownEffectsDoNothingAndDestroyEndsTheLoop) {
  auto plain = make("effect=\"sparkle\"");
  EXPECT_FALSE(plain->pEffectImage);
  EXPECT_FLOAT_EQ(plain->pMainImage->alpha(), 1);
  EXPECT_EQ(engine::runtime().tweens().count(), 0u);

  auto glowing = make("effect=\"animatedglow\"");
  auto parent = engine::Group::create();
  parent->insert(glowing->pDisplayGroup);
  // Stops in the middle of a rise, so a loop that survived destroy would visibly change the alpha
  // afterwards.
  runFor(300);
  // Held here because the glow is examined after the item has let go of it.
  auto glow = glowing->pEffectImage;
  glowing->destroy();
  EXPECT_EQ(engine::runtime().tweens().count(), 0u);
  EXPECT_EQ(parent->numChildren(), 0u);
  EXPECT_TRUE(glow->isRemoved());
  const float frozen = glow->alpha();
  runFor(3000);
  EXPECT_FLOAT_EQ(glow->alpha(), frozen);
  glowing->destroy();  // twice is harmless

  // An item dropped without destroy stops its loop too, without calling into freed memory.
  auto dropped = make("effect=\"fadeinout\"");
  // Keeping the image alive means the loop can't end merely because its target vanished; the
  // item's own end has to stop it.
  auto image = dropped->pMainImage;
  dropped.reset();
  // Longer than a full 2000 ms cycle, so the end of both the rise and the fall would have come due
  // and called back into the item.
  runFor(2500);
  EXPECT_EQ(engine::runtime().tweens().count(), 0u);
}

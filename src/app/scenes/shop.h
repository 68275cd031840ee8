// The promotions screen: the maker's other apps as a column of banners fetched from the
// remote feed, each leading through the parental gate to its store page. The feed and its
// pictures arrive while the screen is shown; whatever arrives after it was left is dropped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/scenes/scenenames.h"
#include "app/scenes/screenbase.h"
#include "app/scenes/shopfeed.h"
#include "engine/core/lifetime.h"
#include "engine/display/image.h"
#include "engine/net/http.h"
#include "engine/net/remoteimage.h"
#include "engine/widget/scrollview.h"

namespace fabula {

class Shop : public ScreenBase {
 public:
  static constexpr const char* kSceneName = scenename::kShop;
  static constexpr float kScrollLeft = 120, kScrollTop = 180, kScrollWidth = 716;
  static constexpr float kBottomPadding = 200, kBannerGap = 20;
  // All banner pictures of a visit together, in pixels (about 80 MB decoded): a feed of
  // huge pictures must not take the memory the rest of the app needs.
  static constexpr long long kPixelBudget = 20'000'000;
  static constexpr const char* kConnectionMessage =
      "Parece que hay algún problema con la conexión a Internet.";

  void create(const engine::SceneParams& params) override;
  void show(engine::Phase phase, const engine::SceneParams& params) override;
  void hide(engine::Phase phase) override;
  void destroy() override;

  void onGetBanners(const engine::net::Response& response);
  void onBannerLoaded(const engine::net::RemoteImage& result, const ShopBanner& banner);
  // The way to a store page: the usage event, then the parental gate, whose listener opens it.
  void goToExternalLink(const std::string& link, const std::string& keyword);

  const std::shared_ptr<SceneLayer>& sceneLayer() const { return pSceneLayer; }
  const engine::ScrollViewPtr& scrollView() const { return pScrollView; }
  // The banners shown, in the order they arrived (top to bottom).
  const std::vector<engine::ImagePtr>& banners() const { return pBanners; }
  float bottomOffset() const { return pBottomOffset; }

 private:
  void goHome();
  bool onBackKey();
  void showConnectionAlert();

  // Answers are for this visit only: they carry a weak reference to it.
  engine::LifetimeToken pVisit;
  engine::ScrollViewPtr pScrollView;
  std::vector<engine::ImagePtr> pBanners;
  float pBottomOffset = 0;
  long long pPixelsPromised = 0;
  bool pLeaving = false;  // on the way home: more taps or keys do nothing  // pictures accepted for
                          // decoding so far
};

}  // namespace fabula

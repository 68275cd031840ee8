// The promotions screen: its description, the scroll view of banners, the feed request and
// the banners as their pictures arrive.
#include "app/scenes/shop.h"

#include "app/core/booksystem/config.h"
#include "app/globals.h"
#include "app/scenes/parentalgate.h"
#include "app/scenes/scenenames.h"
#include "app/util/analytics.h"
#include "app/util/appsettings.h"
#include "app/util/appsound.h"
#include "app/util/localize.h"
#include "engine/core/log.h"
#include "engine/runtime/displayconfig.h"
#include "engine/runtime/runtime.h"
#include "engine/system/launcher.h"

namespace fabula {
namespace {

constexpr const char* kFolder = "resource/shop/";

engine::SceneOptions fade(double ms) { return engine::SceneOptions{.effect = "fade", .time = ms}; }

}  // namespace

void Shop::create(const engine::SceneParams&) {
  pVisit.renew();
  pLeaving = false;
  // The back key leaves as the home button does; also when the description is missing and
  // there is no button.
  engine::runtime().events().addEventListener(
      "key", [this](const engine::Event& e) { return e.get("keyName") == "back" && onBackKey(); },
      engine::Lifetime(view));
  if (!buildFromFile("resource/shop/shop.xml", kFolder)) return;

  const auto& dc = engine::displayConfig();
  engine::ScrollViewOptions options;
  options.width = kScrollWidth;
  // Down to the bottom of the design canvas.
  options.height = static_cast<float>(dc.contentHeight) - kScrollTop +
                   (dc.design.canvasHeight - dc.actualContentHeight);
  options.horizontalScrollDisabled = true;
  options.bottomPadding = kBottomPadding;
  pScrollView = engine::ScrollView::create(options);
  pScrollView->name = "bannerscroll";
  pScrollView->setPosition(kScrollLeft, kScrollTop);
  pSceneLayer->getDisplayGroup()->insert(pScrollView);

  onTap("homebutton", [this] { goHome(); });

  Analytics::logEvent(events::kEnterShop);

  const std::string taleId = gConfig ? gConfig->pTaleId : std::string();
  const std::string url = ShopFeed::address(appSettings().feedBase, taleId);
  engine::net::get(
      url, [this](const engine::net::Response& r) { onGetBanners(r); }, pVisit.weak());
}

void Shop::show(engine::Phase phase, const engine::SceneParams&) {
  if (phase == engine::Phase::Will) engine::runtime().scenes().removePreviousScene();
}

void Shop::hide(engine::Phase phase) {
  // Left: the feed and pictures still on their way are for nobody now.
  if (phase == engine::Phase::Will) pVisit.end();
}

void Shop::destroy() {
  pVisit.end();
  pBanners.clear();
  pScrollView.reset();
  ScreenBase::destroy();
}

void Shop::goHome() {
  if (pLeaving) return;
  pLeaving = true;
  engine::runtime().scenes().gotoScene(scenename::kChoosePuzzle, fade(300));
}

bool Shop::onBackKey() {
  auto& scenes = engine::runtime().scenes();
  // A popup over the screen (the alert, the gate) answers the key itself.
  if (scenes.getSceneName("current") != kSceneName || !scenes.getSceneName("overlay").empty() ||
      scenes.getScene(kSceneName).get() != this)
    return false;
  if (!pLeaving) playTapSound();
  goHome();
  return true;
}

void Shop::showConnectionAlert() {
  engine::SceneOptions opts = fade(200);
  opts.isModal = true;
  opts.params.set("message", _ ? _->t(kConnectionMessage) : std::string(kConnectionMessage));
  opts.params.set("handler", std::function<void()>([] {
                    engine::runtime().scenes().gotoScene(scenename::kChoosePuzzle, fade(200));
                  }));
  engine::runtime().scenes().showOverlay(scenename::kAlertPopup, std::move(opts));
}

void Shop::onGetBanners(const engine::net::Response& response) {
  // A failed request has had its console line from the network client already.
  if (!response.isError && response.status != 200)
    engine::log("[Shop] - the banner feed answered with HTTP status " +
                std::to_string(response.status));
  else if (!response.isError && response.body.empty())
    engine::log("[Shop] - the banner feed answered with nothing");
  if (response.isError || response.status != 200 || response.body.empty()) {
    showConnectionAlert();
    return;
  }
  if (!pScrollView) return;
  const std::string language = gConfig ? gConfig->getLanguage() : std::string();
  const std::vector<ShopBanner> banners = ShopFeed::read(response.body, language, gStore);

  engine::net::RemoteImageLimits limits;
  limits.transfer.quiet = true;  // a failure is told below, once
  // Refused from the header, before decoding, once the visit's pictures would pass the
  // budget. Asked only while the visit lasts (the answers carry it).
  limits.refuse = [this](int w, int h) -> std::string {
    const long long pixels = static_cast<long long>(w) * h;
    if (pPixelsPromised + pixels > kPixelBudget)
      return "the screen's banners would pass " + std::to_string(kPixelBudget / 1000000) +
             " megapixels together";
    pPixelsPromised += pixels;
    return {};
  };
  for (const ShopBanner& banner : banners) {
    engine::net::loadRemoteImage(
        banner.imageUrl, banner.fileName(),
        [this, banner](const engine::net::RemoteImage& r) { onBannerLoaded(r, banner); },
        pVisit.weak(), limits);
  }
}

void Shop::onBannerLoaded(const engine::net::RemoteImage& result, const ShopBanner& banner) {
  if (result.isError || !result.texture || !pScrollView) {
    engine::log("Network error - Downloading banner failed (" + banner.fileName() + ", " +
                ShopFeed::shown(result.error) + ")");
    return;
  }
  // Wider pictures (sharper ones for dense screens) are shown at the column's width.
  float w = result.texture->width(), h = result.texture->height();
  if (w > kScrollWidth) {
    h = h * kScrollWidth / w;
    w = kScrollWidth;
  }
  auto image = engine::Image::fromTexture(result.texture, w, h);
  image->name = "banner" + std::to_string(banner.position);
  image->setAnchor(0, 0);
  image->setPosition(0, pBottomOffset + kBannerGap);
  pBottomOffset += h + kBannerGap;
  if (!banner.link.empty()) {
    // No tap sound here: the gate that follows speaks for itself.
    image->setTapHandler(
        [this, link = banner.link, keyword = banner.keyword](const engine::TouchEvent&) {
          goToExternalLink(link, keyword);
          return true;
        });
  }
  pScrollView->insert(image);
  pBanners.push_back(std::move(image));
}

void Shop::goToExternalLink(const std::string& link, const std::string& keyword) {
  const EventParams params = Analytics::bannerParams(keyword);
  Analytics::logEvent(events::kClickBanner, params);
  // A fresh gate (an earlier one is removed first); only an adult who passes it gets on.
  showParentalGate([params, link] {
    Analytics::logEvent(events::kGotoBannerLink, params);
    engine::openURL(link);
  });
}

}  // namespace fabula

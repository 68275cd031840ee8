// The alert popup's own controls: the message and the confirm button.
#include "app/scenes/alertpopup.h"

#include <memory>

#include "app/core/booksystem/sceneitems/simpletextitem.h"
#include "engine/core/log.h"

namespace fabula {

AlertPopup::AlertPopup()
    : PopupPanel(PopupPanelOptions{.descriptionFile = "resource/common/alertpopup.xml",
                                   .figureId = "dragonpopup"}) {}

void AlertPopup::buildControls(const engine::SceneParams& params) {
  pHandler = params.get<std::function<void()>>("handler", {});
  if (!sceneLayer()) {
    // No panel to ask the question on: take the answer the child asked for, so the screen
    // below can always be left.
    if (pHandler) {
      engine::log("[Alert Popup] - Error: no question to ask; taking the confirming answer");
      hide(pHandler);
    }
    return;
  }
  onTap("playbutton", [this] {
    // A confirm without a handler would leave the child on a closed-looking panel: close it.
    if (!pHandler) {
      engine::log("[Alert Popup] - Error: no handler for the confirm button");
      close();
      return;
    }
    hide(pHandler);
  });
  if (params.has("message")) {
    if (auto text = std::dynamic_pointer_cast<SimpleTextItem>(item("message")))
      text->changeText(params.text("message"));
  }
  // The question reads centred on its panel, whatever shape the screen has.
  auto message = item("message"), panel = item("panel");
  if (message && message->pDisplayGroup && panel && panel->pDisplayGroup)
    message->pDisplayGroup->setX(panel->pDisplayGroup->x());
}

}  // namespace fabula

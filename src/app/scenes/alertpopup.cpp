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
}

}  // namespace fabula

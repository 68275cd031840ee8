// Everything the app may use from the engine, in one place. The app includes this header
// (or the module headers it names) and never SDL itself.
#pragma once

#include "engine/core/clock.h"
#include "engine/core/events.h"
#include "engine/core/lifetime.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/runtime/runtime.h"
#include "engine/core/timers.h"

#include "engine/display/image.h"
#include "engine/display/imagesheet.h"
#include "engine/display/mask.h"
#include "engine/display/object.h"
#include "engine/display/paragraph.h"
#include "engine/display/shapes.h"
#include "engine/sprites/sprite.h"
#include "engine/display/text.h"

#include "engine/render/capture.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

#include "engine/scene/manager.h"
#include "engine/scene/params.h"
#include "engine/scene/scene.h"

#include "engine/tween/ease.h"
#include "engine/tween/tween.h"

#include "engine/input/input.h"

#include "engine/widget/button.h"
#include "engine/widget/scrollview.h"
#include "engine/widget/textfield.h"

#include "engine/audio/mixer.h"
#include "engine/audio/simmixer.h"

#include "engine/net/http.h"

#include "engine/particles/emitter.h"

#include "engine/system/alerts.h"
#include "engine/system/device.h"
#include "engine/core/folders.h"
#include "engine/system/launcher.h"
#include "engine/system/photos.h"
#include "engine/system/usage.h"

#include "engine/app/app.h"
#include "engine/runtime/displayconfig.h"
#include "engine/app/frame.h"
#include "engine/app/harness.h"
#include "engine/app/identity.h"
#include "engine/app/launch.h"
#include "engine/app/services.h"

// A plugin that keeps every rule but one: it registers its drawable as it
// loads, before any round has started. Its setting is bound as the host
// expects, so that loading it breaks that rule alone.

#include <memory>
#include <string>

#include "TestPlugin.h"

namespace {

class DrawingAtLoadPlugin : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        CVarWrapper setting = cvarManager->registerCvar("overlayplugin_enabled", "0", "", true,
                                                        false, 0, false, 0, true);
        setting.bindTo(std::make_shared<bool>(false));
        setting.addOnValueChanged([](std::string, CVarWrapper) {});
        gameWrapper->RegisterDrawable([](CanvasWrapper) {});
    }
};

}  // namespace

std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> newTestPlugin() {
    return std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new DrawingAtLoadPlugin());
}

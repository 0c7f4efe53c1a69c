// A plugin that never returns from its first frame, as an endless loop in a
// drawing callback would: the validator must end the check, not wait.

#include <chrono>
#include <thread>

#include "TestPlugin.h"

namespace {

class HangingPlugin : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        gameWrapper->RegisterDrawable([](CanvasWrapper canvas) {
            canvas.GetSize();
            // Asleep rather than spinning, to spare the machine's cores.
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        });
    }
};

}  // namespace

std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> newTestPlugin() {
    return std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new HangingPlugin());
}

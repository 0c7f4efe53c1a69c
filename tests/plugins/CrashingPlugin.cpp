// A plugin that crashes in the middle of a frame, after a few canvas calls:
// whatever the host traced up to the crash must still reach the trace file.

#include <csignal>

#include "TestPlugin.h"

namespace {

class CrashingPlugin : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        gameWrapper->RegisterDrawable([](CanvasWrapper canvas) {
            canvas.GetSize();
            canvas.SetPosition({1, 2});
            std::raise(SIGSEGV);
        });
    }
};

}  // namespace

std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> newTestPlugin() {
    return std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new CrashingPlugin());
}

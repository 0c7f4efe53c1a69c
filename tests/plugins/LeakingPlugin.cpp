// A plugin that leaks one allocation of a kilobyte each time a round starts,
// and is otherwise quiet: only hours of play would show it.

#include <cstring>
#include <string>

#include "TestPlugin.h"

namespace {

// Where the last leaked block is kept, so that the compiler cannot drop the
// allocation; the ones before it are lost.
char* volatile lastLeaked = nullptr;

class LeakingPlugin : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        gameWrapper->HookEvent("Function GameEvent_Soccar_TA.Active.StartRound", [](std::string) {
            char* block = new char[1024];
            std::memset(block, 1, 1024);
            lastLeaked = block;
        });
    }
};

}  // namespace

std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> newTestPlugin() {
    return std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new LeakingPlugin());
}

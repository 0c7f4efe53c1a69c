// A plugin that prints to standard output and error as it loads, as plugins
// under debugging do: whatever the host's own files are, the text must not
// land in them.

#include <cstdio>

#include "TestPlugin.h"

namespace {

class ChattyPlugin : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        std::fputs("chatter on standard output\n", stdout);
        std::fflush(stdout);
        std::fputs("chatter on standard error\n", stderr);
    }
};

}  // namespace

std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> newTestPlugin() {
    return std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new ChattyPlugin());
}

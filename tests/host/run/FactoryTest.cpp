// The plugin library as the host sees it: loaded by path, entry points found
// by name.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Korvane.h"
#include "Library.h"

using BakkesMod::Plugin::BakkesModPlugin;

// GoogleTest builds a new fixture for each test and runs SetUp before the body, so no test depends
// on what another did to its own `library` object. The two function pointers point into the loaded
// library and must not be called once it is closed.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // `open` answers with an error text, and an empty one means success, so a failed load
        // prints its reason here. A fatal failure in SetUp keeps the test body from running, which
        // is why the tests call both entry points without a null check.
        ASSERT_EQ(library.open(KORVANE_PLUGIN_PATH), "");
        getPlugin = reinterpret_cast<std::uintptr_t (*)()>(library.symbol("getPlugin"));
        deleteMe = reinterpret_cast<void (*)()>(library.symbol("deleteMe"));
        ASSERT_NE(getPlugin, nullptr);
        ASSERT_NE(deleteMe, nullptr);
    }

    // The library's shared pointer, as the host reads it.
    static std::shared_ptr<BakkesModPlugin>& singletonAt(std::uintptr_t address) {
        // The number is the address of the shared pointer itself, not of the plugin. Returning a
        // reference adds no share, so `use_count` shows the library's own count.
        return *reinterpret_cast<std::shared_ptr<BakkesModPlugin>*>(address);
    }

    host::Library library;
    std::uintptr_t (*getPlugin)() = nullptr;
    void (*deleteMe)() = nullptr;
};

TEST_F(FactoryTest, GivesTheSameSharedPointerEveryTime) {
    const std::uintptr_t first = getPlugin();
    BakkesModPlugin* object = singletonAt(first).get();
    ASSERT_NE(object, nullptr);
    // A second call must neither move the pointer nor replace the object, and a count of 1 shows
    // that handing out the address takes no share.
    EXPECT_EQ(getPlugin(), first);
    EXPECT_EQ(singletonAt(first).get(), object);
    EXPECT_EQ(singletonAt(first).use_count(), 1);
    deleteMe();
}

TEST_F(FactoryTest, DeleteMeWithoutAPluginDoesNothing) {
    deleteMe();
    deleteMe();
    const std::uintptr_t address = getPlugin();
    EXPECT_NE(singletonAt(address).get(), nullptr);
    deleteMe();
    // The address stays readable after `deleteMe`: the plugin is gone, but the shared pointer that
    // held it remains and is now null.
    EXPECT_EQ(singletonAt(address).get(), nullptr);
    deleteMe();
    EXPECT_EQ(singletonAt(address).get(), nullptr);
}

TEST_F(FactoryTest, AfterDeleteMeTheNextPluginIsFreshAndZeroed) {
    const std::uintptr_t address = getPlugin();
    // A copy, not a reference, so the count becomes 2 and the old object outlives `deleteMe`.
    // Otherwise its memory could be reused for the next plugin, and comparing the two addresses
    // below would prove nothing.
    std::shared_ptr<BakkesModPlugin> hostShare = singletonAt(address);
    auto* old = static_cast<Korvane*>(hostShare.get());
    // These values differ from the zeroed state expected below, so a reused object would show.
    old->eventsHooked = old->drawableRegistered = true;
    old->enabled = std::make_shared<bool>(true);
    old->boostPercent = 42;
    old->clockText = "1:05";
    old->ownTeamColor = {1, 1, 1, 1};
    old->canvasSize = old->opposingScoreTextPos = {7, 7};
    old->clockTextSize = {7, 7};

    deleteMe();
    EXPECT_EQ(singletonAt(address).get(), nullptr);
    EXPECT_EQ(old->boostPercent, 42);  // the host's share keeps it alive
    EXPECT_EQ(hostShare.use_count(), 1);

    // The new object must appear in the same shared pointer as the old one.
    ASSERT_EQ(getPlugin(), address);
    auto* fresh = static_cast<Korvane*>(singletonAt(address).get());
    ASSERT_NE(fresh, old);
    EXPECT_FALSE(fresh->cvarManager);
    EXPECT_FALSE(fresh->gameWrapper);
    EXPECT_FALSE(fresh->eventsHooked);
    EXPECT_FALSE(fresh->drawableRegistered);
    EXPECT_FALSE(fresh->enabled);
    EXPECT_EQ(fresh->boostPercent, 0);
    EXPECT_EQ(fresh->clockText, "");
    EXPECT_EQ(fresh->ownTeamColor.R, 0.0f);
    EXPECT_EQ(fresh->ownTeamColor.A, 0.0f);
    EXPECT_EQ(fresh->canvasSize.X, 0);
    EXPECT_EQ(fresh->clockTextSize.Y, 0.0f);
    EXPECT_EQ(fresh->opposingScoreTextPos.Y, 0);
    deleteMe();
}

TEST_F(FactoryTest, UnloadingWithoutDeleteMeReleasesTheLibraryShare) {
    auto cvarManager = std::make_shared<CVarManagerWrapper>();
    auto gameWrapper = std::make_shared<GameWrapper>();
    BakkesModPlugin& plugin = *singletonAt(getPlugin());
    plugin.cvarManager = cvarManager;
    plugin.gameWrapper = gameWrapper;
    EXPECT_EQ(cvarManager.use_count(), 2);
    // No `deleteMe` here: closing has to destroy the library's shared pointer, and with it the
    // plugin and the plugin's two shares, so each count falls from 2 to 1. `plugin` dangles from
    // here on.
    library.close();
    EXPECT_EQ(cvarManager.use_count(), 1);
    EXPECT_EQ(gameWrapper.use_count(), 1);
}

TEST_F(FactoryTest, DescriptorIsSixtyFourBytesOfEightSlots) {
    const void* exports = library.symbol("exports");
    ASSERT_NE(exports, nullptr);
    // Reading raw bytes checks the layout itself, without relying on the header's struct.
    unsigned char bytes[64];
    std::memcpy(bytes, exports, sizeof bytes);
    auto slot = [&](int index) {
        std::uint64_t value = 0;
        // The highest byte goes in first and is shifted up by each later one: 5F 00 00 00 00 00 00
        // 00 gives 0x5F, or 95.
        for (int i = 7; i >= 0; --i) value = value << 8 | bytes[index * 8 + i];  // little-endian
        return value;
    };
    auto text = [&](int index) { return std::string(reinterpret_cast<const char*>(slot(index))); };

    EXPECT_EQ(slot(0), 95u);
    const std::string source = text(1);
    // Only the start and the tail of the path are fixed; the folders between are left open.
    EXPECT_EQ(source.front(), '/') << source;
    EXPECT_EQ(source.substr(source.size() - std::strlen("/plugin/Korvane.cpp")),
              "/plugin/Korvane.cpp");
    EXPECT_EQ(text(2), "Korvane");
    EXPECT_EQ(text(3), "Korvane");
    EXPECT_EQ(text(4), "2.0");
    EXPECT_EQ(slot(5), 191u);
    EXPECT_EQ(slot(6), reinterpret_cast<std::uintptr_t>(getPlugin));
    EXPECT_EQ(slot(7), reinterpret_cast<std::uintptr_t>(deleteMe));
}

TEST_F(FactoryTest, ExportsTheBaseClassAndNothingOfKorvane) {
    // Mangled names as the Itanium C++ ABI writes them, so the lookups hold only for compilers
    // that follow it.
    const char* const baseMembers[] = {
        "_ZN9BakkesMod6Plugin15BakkesModPluginC1Ev",      // default constructor
        "_ZN9BakkesMod6Plugin15BakkesModPluginC1ERKS1_",  // copy constructor
        "_ZN9BakkesMod6Plugin15BakkesModPluginC1EOS1_",   // move constructor
        "_ZN9BakkesMod6Plugin15BakkesModPluginD1Ev",      // destructor
        "_ZN9BakkesMod6Plugin15BakkesModPluginaSERKS1_",  // copy assignment
        "_ZN9BakkesMod6Plugin15BakkesModPluginaSEOS1_",   // move assignment
        "_ZN9BakkesMod6Plugin15BakkesModPlugin6onLoadEv",
        "_ZN9BakkesMod6Plugin15BakkesModPlugin8onUnloadEv",
        "_ZTVN9BakkesMod6Plugin15BakkesModPluginE",  // virtual-function table
    };
    for (const char* name : baseMembers) EXPECT_NE(library.symbol(name), nullptr) << name;
    for (const char* name :
         {"_ZN7Korvane6onLoadEv", "_ZN7Korvane6renderE13CanvasWrapper", "_ZTV7Korvane"}) {
        EXPECT_EQ(library.symbol(name), nullptr) << name;
    }
}

/*
 * Follows the ownership of two shared services through construction, copying, moving and
 * assignment of the plugin base class, using use_count as the measure. The test's own two pointers
 * outlive the plugins, so a count back at 1 shows that nothing was kept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "pluginsdk/plugin.h"

using BakkesMod::Plugin::BakkesModPlugin;

// The base class's copies take shares of both services, its moves hand them
// over, and its destructor releases them.
TEST(PluginBaseClass, SharesAndReleasesItsServices) {
    auto cvarManager = std::make_shared<CVarManagerWrapper>();
    auto gameWrapper = std::make_shared<GameWrapper>();
    {
        BakkesModPlugin original;
        EXPECT_FALSE(original.cvarManager);
        EXPECT_FALSE(original.gameWrapper);
        original.cvarManager = cvarManager;
        original.gameWrapper = gameWrapper;

        BakkesModPlugin copy(original);
        // The three owners are the test's pointer, original and copy.
        EXPECT_EQ(cvarManager.use_count(), 3);
        EXPECT_EQ(copy.gameWrapper, gameWrapper);

        BakkesModPlugin moved(std::move(copy));
        EXPECT_FALSE(copy.cvarManager);
        EXPECT_FALSE(copy.gameWrapper);
        EXPECT_EQ(cvarManager.use_count(), 3);

        BakkesModPlugin assigned;
        assigned = original;
        // Four owners: the test's pointer, original, moved and assigned. Assigning an empty plugin
        // next has to drop one.
        EXPECT_EQ(gameWrapper.use_count(), 4);
        assigned = BakkesModPlugin();
        EXPECT_FALSE(assigned.cvarManager);
        EXPECT_EQ(gameWrapper.use_count(), 3);

        assigned = std::move(moved);
        EXPECT_FALSE(moved.cvarManager);
        EXPECT_EQ(assigned.cvarManager, cvarManager);
        EXPECT_EQ(cvarManager.use_count(), 3);

        original.onLoad();  // empty in the base
        original.onUnload();
    }
    EXPECT_EQ(cvarManager.use_count(), 1);
    EXPECT_EQ(gameWrapper.use_count(), 1);
}

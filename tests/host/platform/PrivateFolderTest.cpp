// The validator's private folder: a new name each time, for this user alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PrivateFolder.h"

TEST(PrivateFolder, UniqueAndPrivate) {
    const std::string first = host::makePrivateFolder();
    const std::string second = host::makePrivateFolder();
    EXPECT_NE(first, second);
    for (const std::string& folder : {first, second}) {
        const std::filesystem::path path(folder);
        EXPECT_TRUE(std::filesystem::is_directory(path)) << folder;
        // rfind told to start at position 0 can match nowhere else, so 0 means the name begins
        // with the prefix.
        EXPECT_EQ(path.filename().string().rfind("korvane-validate-", 0), 0u) << folder;
#if !defined(_WIN32)
        // Compared whole, not masked: the owner may read, write and enter, and a single bit set
        // for group or others fails the test.
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_all)
            << folder;
#endif
        std::filesystem::remove(path);
    }
}

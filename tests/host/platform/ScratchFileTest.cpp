// A scratch file: what was appended comes back whole, in order, and no name
// is ever left in its folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Folder.h"
#include "TestFolder.h"

namespace {

TEST(ScratchFile, GivesBackAllThatWasAppendedAndLeavesNoName) {
    TestFolder folder;
    std::string copied;
    {
        host::ScratchFile scratch = host::Folder::open(folder.path().string()).scratch();
        std::string appended;
        for (int i = 0; i < 5000; ++i) {
            const std::string piece =
                "piece " + std::to_string(i) + std::string(i % 97, '.') + "\n";
            scratch.append(piece);
            appended += piece;
        }
        scratch.copyTo([&copied](const void* data, std::size_t size) {
            copied.append(static_cast<const char*>(data), size);
        });
        EXPECT_EQ(copied, appended);
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace

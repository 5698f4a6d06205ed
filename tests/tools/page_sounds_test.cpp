// The sounds the page makes as it starts, with the art tool's own generator: byte for byte the
// WAV files the build writes beside the pictures, every one of them.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/scratch.h"
#include "web/sounds.h"

#include <filesystem>
#include <string>

namespace {

TEST(PageSounds, AreTheBuildsFilesByteForByte)
{
    support::ScratchFolder folder("page-sounds");
    ASSERT_TRUE(plat::web::WriteSoundFiles(folder.Path().string()));
    int files = 0;
    for (const auto& made : std::filesystem::directory_iterator(folder.Path())) {
        const std::string name = made.path().filename().string();
        SCOPED_TRACE(name);
        const auto built = support::ReadBytes(std::string(PLOMEK_DATA_DIR) + "/" + name);
        ASSERT_FALSE(built.empty()) << "the build wrote no such file";
        EXPECT_EQ(support::ReadBytes(made.path()), built);
        ++files;
    }
    EXPECT_EQ(files, 12) << "every sound the game plays";
    EXPECT_FALSE(plat::web::WriteSoundFiles((folder / "not-there").string())) << "a folder that is not there";
}

}  // namespace

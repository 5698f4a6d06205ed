// The pictures and sounds the page makes as it loads, with the art tool's own generator: byte for
// byte the BMP and WAV files the build writes, every one of them, in the pack the page unpacks.
#include <gtest/gtest.h>

#include "support/scratch.h"
#include "web/sounds.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(PageArt, IsTheBuildsFilesByteForByte)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> (*pack)();
        size_t files;
    };
    const Case cases[] = {
        {"pictures", plat::web::PackPictures, 4u},  // every picture the game loads
        {"sounds", plat::web::PackSounds, 12u},     // every sound it plays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> pack = c.pack();
        std::set<std::string> names;
        size_t at = 0;
        while (at < pack.size()) {
            const size_t length = pack[at++];
            ASSERT_LE(at + length + 4, pack.size()) << "a name and a size past the end";
            const std::string name(pack.begin() + static_cast<std::ptrdiff_t>(at),
                                   pack.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
            const size_t size = pack[at] | pack[at + 1] << 8 | pack[at + 2] << 16 | static_cast<size_t>(pack[at + 3]) << 24;
            at += 4;
            SCOPED_TRACE(name);
            ASSERT_LE(at + size, pack.size()) << "a file past the end";
            const auto built = support::ReadBytes(std::string(PLOMEK_DATA_DIR) + "/" + name);
            ASSERT_FALSE(built.empty()) << "the build wrote no such file";
            EXPECT_EQ(std::vector<uint8_t>(pack.begin() + static_cast<std::ptrdiff_t>(at),
                                           pack.begin() + static_cast<std::ptrdiff_t>(at + size)),
                      built);
            EXPECT_TRUE(names.insert(name).second) << "twice";
            at += size;
        }
        EXPECT_EQ(names.size(), c.files);
    }
}

}  // namespace

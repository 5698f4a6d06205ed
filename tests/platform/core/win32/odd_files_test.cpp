// Only regular files are opened for reading: a FIFO, a device, a socket or a directory in a file's
// place is refused at once, never waited on.
#include <windows.h>

#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/scratch.h"
#include "support/game_harness.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A fresh folder with a FIFO, a socket and a link to /dev/zero in it; removed with the fixture.
class OddFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness::FreshStart();
        ASSERT_EQ(mkfifo(Path("fifo.bmp").c_str(), 0644), 0);
        ASSERT_EQ(symlink("/dev/zero", Path("zero.bmp").c_str()), 0);
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("socket.bmp").c_str());
        EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    std::string Path(const char* name) const { return folder_ + "/" + name; }

    support::ScratchFolder scratch_{"plomek-odd"};
    std::string folder_ = scratch_.Path().string();
};

}  // namespace

TEST_F(OddFiles, OpenAndLoadImageRefuseWhatIsNotARegularFile)
{
    for (const char* name : {"fifo.bmp", "zero.bmp", "socket.bmp", ""}) {
        const std::string path = Path(name);  // "" names the folder itself
        SCOPED_TRACE(path);
        // Run apart, so that an open that waits fails the test instead of hanging it.
        harness::InFreshProcess([&path] {
            EXPECT_EQ(_lopen(path.c_str(), OF_READ), HFILE_ERROR);
            EXPECT_EQ(LoadImageA(NULL, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION),
                      nullptr);
        }, 10);
    }
}

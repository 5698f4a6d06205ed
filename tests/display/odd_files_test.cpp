// Start-up with something other than a picture file where a picture should be: refused at once with
// the step's message, as a missing picture is, and never a wait on a FIFO or an endless device.
#include "display_fixture.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_writer.h"
#include "support/fresh_start.h"
#include "support/game_harness.h"

using namespace dtest;

namespace {

enum class Odd { Fifo, Directory, DevZero, Socket, Empty, OneByte, SymlinkLoop, HugeTruncated, Unreadable };

const char* NameOf(Odd odd)
{
    const char* names[] = {"FIFO", "directory", "/dev/zero", "socket", "empty file", "1-byte file",
                           "symlink loop", "truncated 16384 x 16384 header", "unreadable file"};
    return names[static_cast<int>(odd)];
}

// Puts `odd` where the picture `name` was, in the working directory.
bool Spoil(const char* name, Odd odd)
{
    // A good picture that cannot be read: only the permission stands in the way.
    if (odd == Odd::Unreadable) return chmod(name, 0) == 0;
    std::remove(name);
    switch (odd) {
    case Odd::Fifo:        return mkfifo(name, 0644) == 0;
    case Odd::Directory:   return mkdir(name, 0755) == 0;
    case Odd::DevZero:     return symlink("/dev/zero", name) == 0;
    case Odd::SymlinkLoop: return symlink(name, name) == 0;
    case Odd::Socket: {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
        const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return bound;
    }
    case Odd::Empty:   return testbmp::WriteFile(name, std::vector<uint8_t>{});
    case Odd::OneByte: return testbmp::WriteFile(name, std::vector<uint8_t>{'B'});
    case Odd::HugeTruncated: {
        // A proper header and colour table, then no pixels at all.
        testbmp::Picture picture;
        picture.width = picture.height = 1;
        picture.colours.assign(256, 0);
        picture.pixels = {0};
        auto bytes = testbmp::Build(picture);
        testbmp::PutU32(bytes, testbmp::kWidthAt, 16384);
        testbmp::PutU32(bytes, testbmp::kHeightAt, 16384);
        bytes.resize(14 + 40 + 1024);
        return testbmp::WriteFile(name, bytes);
    }
    case Odd::Unreadable: break;
    }
    return false;
}

struct OddCase {
    const char* name;
    Odd odd;
    const char* message;
};

const OddCase kOddCases[] = {
    {"back.bmp", Odd::Fifo, "DDLoadBitmap FAILED"},
    {"clear.bmp", Odd::Fifo, "DDLoadBitmap Clear FAILED"},
    {"block.bmp", Odd::Fifo, "DDLoadBitmap Block FAILED"},
    {"gameover.bmp", Odd::Fifo, "DDLoadBitmap BackEnd FAILED"},
    {"back.bmp", Odd::Directory, "DDLoadBitmap FAILED"},
    {"back.bmp", Odd::DevZero, "DDLoadBitmap FAILED"},
    {"block.bmp", Odd::DevZero, "DDLoadBitmap Block FAILED"},
    {"back.bmp", Odd::Socket, "DDLoadBitmap FAILED"},
    {"back.bmp", Odd::Empty, "DDLoadBitmap FAILED"},
    {"back.bmp", Odd::OneByte, "DDLoadBitmap FAILED"},
    {"back.bmp", Odd::SymlinkLoop, "DDLoadBitmap FAILED"},
    {"back.bmp", Odd::HugeTruncated, "DDLoadBitmap FAILED"},
    {"clear.bmp", Odd::Unreadable, "DDLoadBitmap Clear FAILED"},
};

}  // namespace

TEST(OddFiles, AnythingButAPictureFileIsRefusedAtOnceWithItsStepsMessage)
{
    for (const OddCase& c : kOddCases) {
        SCOPED_TRACE(std::string(NameOf(c.odd)) + " as " + c.name);
        const std::string folder = harness::EnterTestPictures();
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(Spoil(c.name, c.odd));
        // A start-up that waits on a FIFO ends the child with SIGALRM.
        harness::InFreshProcess([&c, &folder] {
            harness::FreshStart();
            // Root reads any file; an unreadable one is tried as nobody.
            const bool asNobody = c.odd == Odd::Unreadable && geteuid() == 0;
            if (asNobody) {
                ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
                if (seteuid(65534) != 0) {
                    std::fprintf(stderr, "note: cannot act as nobody here; the unreadable case is not tried\n");
                    return;
                }
            }
            EXPECT_EQ(harness::RunWinMain(), 0);
            // Back to root before anything can return: the leak check at exit needs it.
            if (asNobody) {
                EXPECT_EQ(seteuid(0), 0);
            }
            ASSERT_EQ(headless::MessageBoxes().size(), 1u);
            EXPECT_EQ(headless::MessageBoxes()[0].text, c.message);
            EXPECT_EQ(headless::Presents(), 0u);
            ExpectDisplayGone();
        }, 10);
        std::filesystem::current_path("/");
        std::filesystem::remove_all(folder);
    }
}

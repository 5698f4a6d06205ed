// The kernel calls: the wrapping clock, read-only files that end early or are not there, the
// resource table, debug output, and the fault table every one of them consults.
#include <windows.h>

#include "core/win32/resources.h"
#include "core/testing/testing.h"
#include "headless/headless.h"
#include "support/fresh_start.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Runs the kernel calls against a clock, resource table, fault table and call log that the tests
// set by hand. Each test begins with FreshStart, because that state is shared by the process and
// would otherwise carry over. File supplies real files whose bytes equal their offsets, so a read
// can be checked by value as well as by length.
class Kernel : public ::testing::Test {
protected:
    void SetUp() override { harness::FreshStart(); }
    // A file of `n` bytes 0, 1, 2, ...
    const char* File(size_t n)
    {
        // The path is kept in a member so that the returned pointer outlives this call. Another
        // call assigns path_ again and rewrites the same file, so an earlier pointer should not be
        // relied on after it.
        path_ = (scratch_ / "file.bin").string();
        FILE* f = std::fopen(path_.c_str(), "wb");
        for (size_t i = 0; i < n; ++i) std::fputc(static_cast<int>(i & 0xFF), f);
        std::fclose(f);
        return path_.c_str();
    }

    support::ScratchFolder scratch_{"plomek-kernel"};
    std::string path_;
};

TEST_F(Kernel, TickCountWrapsAndDifferencesStayRight)
{
    // Sixteen ticks before the wrap: adding 0x20 gives 0x10, and 0x10 - 0xFFFFFFF0 in unsigned
    // 32-bit arithmetic is 0x20 again.
    headless::SetTicks(0xFFFFFFF0u);
    const DWORD then = GetTickCount();
    headless::AdvanceTicks(0x20);
    const DWORD now = GetTickCount();
    EXPECT_EQ(now, 0x10u);
    EXPECT_EQ(now - then, 0x20u);
}

TEST_F(Kernel, ReadsStopAtTheEndOfAShortFile)
{
    HFILE f = _lopen(File(20), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    BYTE header[14] = {}, info[40] = {};
    EXPECT_EQ(_lread(f, header, sizeof header), 14u);
    EXPECT_EQ(header[13], 13);
    // The first read took bytes 0 to 13 of 20, leaving 14 to 19; hence info[5] is 19 and info[6]
    // keeps its zero.
    EXPECT_EQ(_lread(f, info, sizeof info), 6u);  // only what the file holds
    EXPECT_EQ(info[5], 19);
    EXPECT_EQ(info[6], 0);                         // the rest untouched
    // At the end of the file a read gives 0, which is distinct from the error value.
    EXPECT_EQ(_lread(f, info, sizeof info), 0u);
    EXPECT_EQ(_lclose(f), 0);
}

TEST_F(Kernel, MissingFilesAndBadHandlesFail)
{
    EXPECT_EQ(_lopen("/nonexistent/back.bmp", OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen(scratch_.Path().c_str(), OF_READ), HFILE_ERROR);  // a directory
    EXPECT_EQ(_lopen(NULL, OF_READ), HFILE_ERROR);
    EXPECT_EQ(_lopen(File(4), 2), HFILE_ERROR);  // read and write: not given

    HFILE f = _lopen(File(4), OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    ASSERT_EQ(_lclose(f), 0);
    BYTE b[4];
    // _lread returns an unsigned count, so its failure value is HFILE_ERROR converted to UINT.
    const UINT error = static_cast<UINT>(HFILE_ERROR);
    // A closed handle, standard input, and nonsense are not files this program opened.
    for (HFILE bad : {f, 0, 2, -1, 12345}) {
        EXPECT_EQ(_lread(bad, b, sizeof b), error) << bad;
        EXPECT_EQ(_lclose(bad), HFILE_ERROR) << bad;
    }
}

TEST_F(Kernel, ResourcesAreFoundInTheProgramsTableAlone)
{
    // A test program has no table of its own: nothing is found, and made-up handles give nothing.
    HMODULE self = GetModuleHandleA(NULL);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(FindResourceA(self, "back.bmp", RT_BITMAP), nullptr);
    EXPECT_EQ(FindResourceA(NULL, MAKEINTRESOURCEA(101), RT_ICON), nullptr);
    EXPECT_EQ(LoadResource(NULL, NULL), nullptr);
    EXPECT_EQ(LockResource(NULL), nullptr);

    static const uint8_t kBytes[] = {1, 2, 3, 4, 5};
    // One entry is known by name with id 0, the other by id 101 with no name. The second spans
    // just the first two bytes, so the sizes 5 and 2 show which entry was found.
    const plat::Resource table[] = {{0, plat::kBitmapResource, kBytes, "back.bmp"},
                                    {101, plat::kIconResource, std::span(kBytes, 2)}};
    plat::RegisterResources(table);
    HRSRC bitmap = FindResourceA(self, "BACK.BMP", RT_BITMAP);  // names are matched regardless of case
    ASSERT_NE(bitmap, nullptr);
    // NULL and the program's own module search the same table and give the same handle.
    EXPECT_EQ(FindResourceA(NULL, "back.bmp", RT_BITMAP), bitmap);
    // The type is part of the match: the name exists, but as a bitmap.
    EXPECT_EQ(FindResourceA(self, "back.bmp", RT_ICON), nullptr);
    EXPECT_EQ(FindResourceA(self, "clear.bmp", RT_BITMAP), nullptr);
    EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(uintptr_t{16}), "back.bmp", RT_BITMAP), nullptr);
    EXPECT_EQ(SizeofResource(self, bitmap), 5u);
    // The locked pointer is the registered data itself, not a copy.
    EXPECT_EQ(LockResource(LoadResource(self, bitmap)), static_cast<const void*>(kBytes));
    HRSRC icon = FindResourceA(self, MAKEINTRESOURCEA(101), RT_ICON);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(SizeofResource(self, icon), 2u);
    // The address of the data is not a resource handle, and must be refused rather than read as
    // one.
    EXPECT_EQ(LoadResource(self, reinterpret_cast<HRSRC>(const_cast<uint8_t*>(kBytes))), nullptr);
    EXPECT_EQ(SizeofResource(self, reinterpret_cast<HRSRC>(const_cast<uint8_t*>(kBytes))), 0u);
    // Registering an empty table replaces the previous one, so the name found above is gone.
    plat::RegisterResources({});
    EXPECT_EQ(FindResourceA(self, "back.bmp", RT_BITMAP), nullptr);
}

TEST_F(Kernel, DebugOutputGoesToStandardErrorAndIsRecorded)
{
    testing::internal::CaptureStderr();
    OutputDebugStringA("handle is null\n");
    // NULL adds nothing to either the stream or the record, so one line is expected in each.
    OutputDebugStringA(NULL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "handle is null\n");
    ASSERT_EQ(plat::DebugLines().size(), 1u);
    EXPECT_EQ(plat::DebugLines()[0], "handle is null\n");
    EXPECT_EQ(lstrlenA("plomek"), 6);
    EXPECT_EQ(lstrlenA(NULL), 0);
}

TEST_F(Kernel, FaultsSkipCountAndNarrowBySubject)
{
    const char* path = File(8);
    struct Case {
        const char* name;
        // In order: the call, the subject it is limited to (empty for no limit), the result to
        // give, how many matching calls to let through, and how many to fail, -1 being no limit.
        // With 1 and 1, the first call opens, the second fails, and the last two open.
        plat::Fault fault;
        const char* opened;  // the file opened on each of four calls
        bool        fails[4];
    };
    const Case cases[] = {
        {"every call", {"_lopen", "", HFILE_ERROR, 0, -1}, path, {true, true, true, true}},
        {"after two", {"_lopen", "", HFILE_ERROR, 2, -1}, path, {false, false, true, true}},
        {"only one", {"_lopen", "", HFILE_ERROR, 1, 1}, path, {false, true, false, false}},
        {"its file", {"_lopen", path, HFILE_ERROR, 0, 2}, path, {true, true, false, false}},
        {"another file", {"_lopen", "other.bmp", HFILE_ERROR, 0, -1}, path, {false, false, false, false}},
        {"another call", {"_lread", "", 0, 0, -1}, path, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        // Faults with no limit outlast their case, so they are cleared before the next one is
        // armed.
        plat::ClearFaults();
        plat::ArmFault(c.fault);
        for (int i = 0; i < 4; ++i) {
            HFILE f = _lopen(c.opened, OF_READ);
            EXPECT_EQ(f == HFILE_ERROR, c.fails[i]) << c.name << ", call " << i;
            if (f != HFILE_ERROR) _lclose(f);
        }
    }
}

TEST_F(Kernel, AnInjectedResultIsReturnedAsIs)
{
    plat::ArmFault({"GetTickCount", "", 0xFFFFFFFE, 0, 1});
    plat::ArmFault({"_lread", "", 3, 0, -1});
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFEu);
    // The fault covered one call; the second reads the real test clock, which is at 0 after
    // FreshStart.
    EXPECT_EQ(GetTickCount(), 0u);
    HFILE f = _lopen(File(8), OF_READ);
    BYTE b[8];
    // The file has eight bytes to give, but the injected 3 comes back unchanged.
    EXPECT_EQ(_lread(f, b, sizeof b), 3u);
    _lclose(f);
}

TEST_F(Kernel, CallsAreRecordedWithTheirSubjects)
{
    plat::RecordCalls(true);
    _lopen("/nonexistent/block.bmp", OF_READ);
    FindResourceA(NULL, "clear.bmp", RT_BITMAP);
    FindResourceA(NULL, MAKEINTRESOURCEA(7), RT_BITMAP);
    EXPECT_TRUE(plat::WasCalled("_lopen", "/nonexistent/block.bmp"));
    EXPECT_TRUE(plat::WasCalled("FindResourceA", "clear.bmp"));
    // A resource asked for by number is recorded as "#" and the number.
    EXPECT_TRUE(plat::WasCalled("FindResourceA", "#7"));
    EXPECT_FALSE(plat::WasCalled("_lclose"));
    EXPECT_EQ(plat::Calls().size(), 3u);
    plat::RecordCalls(false);
    GetTickCount();
    // Turning recording off keeps the log already made but adds nothing to it.
    EXPECT_EQ(plat::Calls().size(), 3u);
}

}  // namespace

// The game's two files of its own from one input: the table of scores and the settings, read the
// way the game reads them at start. Whatever they hold: no crash, a table that is a table (at most
// ten, best first, each a positive score with a real date, a name of at most twelve characters
// without control characters), settings inside their ranges with no key given twice, and a table
// that, written back, reads the same.
//
// The input is the scores file, kSeparator, then settings.ini; without the separator there is no
// settings file.
#include <windows.h>

#include "core/testing/testing.h"
#include "game/game.h"
#include "game/keyboard.h"
#include "game/scores.h"
#include "game/settings.h"
#include "headless/headless.h"
#include "support/scratch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSeparator = "\nSETTINGS\n";

std::filesystem::path g_root;

void Fail(const char* what)
{
    std::fprintf(stderr, "files fuzz: %s\n", what);
    std::abort();
}

// Goes, with what the inputs left in it, when the fuzzer exits.
std::optional<support::ScratchFolder> g_scratch;

void Write(const std::filesystem::path& path, std::string_view bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) Fail("cannot write a file");
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Fail("short write");
    std::fclose(f);
}

void CheckTable()
{
    if (g_nScoreCount < 0 || g_nScoreCount > 10) Fail("the table holds more than ten");
    for (int i = 0; i < g_nScoreCount; i++) {
        if (g_aScores[i].nScore <= 0) Fail("a score of nothing in the table");
        if (i > 0 && g_aScores[i].nScore > g_aScores[i - 1].nScore) Fail("the table is out of order");
        if (std::strlen(g_aScores[i].szDate) != 10) Fail("a date that is not one");
        for (const char* p = g_aScores[i].szName; *p; p++)
            if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) Fail("a control character in a name");
        char shown[16];
        NameForScreen(g_aScores[i].szName, shown, sizeof(shown));
        if (std::strlen(shown) > 12) Fail("a name of more than twelve characters");
        if (g_aScores[i].nRows < -1 || g_aScores[i].nPieces < -1 || g_aScores[i].nSeconds < -1)
            Fail("a figure below nothing");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    try {
        g_scratch.emplace("plomek-files-fuzz");
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    g_root = g_scratch->Path();
    setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_root / "config").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::ResetForTests();
    headless::Reset();
    std::error_code ignored;
    std::filesystem::remove_all(g_root / "data", ignored);
    std::filesystem::remove_all(g_root / "config", ignored);
    std::filesystem::create_directories(g_root / "data/plomek");
    std::filesystem::create_directories(g_root / "config/plomek");

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find(kSeparator);
    Write(g_root / "data/plomek/scores", input.substr(0, cut));
    if (cut != std::string_view::npos) Write(g_root / "config/plomek/settings.ini", input.substr(cut + kSeparator.size()));

    // As at program start.
    const int kDefaults[KEY_COUNT] = {'J', 'K', 'R', VK_RIGHT, VK_LEFT, VK_UP, VK_SPACE, 'A', VK_ESCAPE, 'P', 'M'};
    static_assert(sizeof(kDefaults) / sizeof(kDefaults[0]) == KEY_COUNT);
    for (int i = 0; i < KEY_COUNT; i++) g_anKeys[i] = kDefaults[i];
    g_nMoveDelay = g_nTurnDelay = 70;

    LoadSettings();
    if (g_nMoveDelay < 1 || g_nMoveDelay > 100000 || g_nTurnDelay != g_nMoveDelay) Fail("a delay out of range");
    for (int i = 0; i < KEY_COUNT; i++)
        for (int j = i + 1; j < KEY_COUNT; j++)
            if (g_anKeys[i] == g_anKeys[j]) Fail("two actions on one key");
    if (plat::DebugLines().size() > 1) Fail("more than one line about the settings");

    LoadScores();
    CheckTable();
    if (g_bScoresKept && g_nScoreCount > 0) {
        // What was read, written back and read again, is the same table.
        SCOREENTRY before[10];
        const int count = g_nScoreCount;
        std::memcpy(before, g_aScores, sizeof(before));
        if (!SaveScores()) Fail("a table read could not be written back");
        LoadScores();
        if (g_nScoreCount != count || std::memcmp(before, g_aScores, sizeof(SCOREENTRY) * size_t(count)) != 0)
            Fail("the table written back reads differently");
    }
    StartScoreEntry();
    g_nScore = 1000;
    RecordScore();
    CheckTable();
    return 0;
}

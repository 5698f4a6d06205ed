// The layer's one test interface, implemented in the core (testing.cpp): start over as at program
// start, make operations fail on purpose, see which were called, which windows were made, what went
// to the debugger, and what DirectDraw still holds. The backend keeps its own state apart
// (headless/headless.h: the script, the clock, the frames).
// The fault points stay in the player's build: a look-up in an empty table per call costs nothing
// measurable, and the tests then run the very code a player runs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- What tests use ----

// Windows, classes, the queue, keys and cursor, open files, every DirectDraw object (without
// calling the backend), the sound output (not asked for yet) and files, armed faults, call records,
// window records and debug lines: as at program start, the application active for DirectDraw. The backend is neither called nor reset.
void ResetForTests();

// `operation` is the API name ("SetDisplayMode", "LoadImageA", "GetDC", "Blt", ...; "waveOutOpen"
// and "waveOutWrite" for PlaySoundA's output, opened at the first sound and written at each). `subject` narrows
// it to one object, empty matching any: the name passed for LoadImageA, _lopen and FindResourceA, and
// for surface methods the surface: "primary", "backbuffer", or "offscreen1", "offscreen2", ... in the
// order of creation since DirectDrawCreate. `result` is the HRESULT, BOOL or handle value to return
// (0 for NULL). The first `skip` matching calls pass; then `count` calls fail (-1: all of them).
struct Fault {
    std::string operation;
    std::string subject;
    int64_t     result = 0;
    int         skip = 0;
    int         count = -1;
};
void ArmFault(Fault fault);
void ClearFaults();

// Every operation that has a fault point is recorded while recording is on (off at start).
struct CallRecord {
    std::string operation;
    std::string subject;
};
void RecordCalls(bool on);
void ClearCalls();
std::span<const CallRecord> Calls();
bool WasCalled(std::string_view operation, std::string_view subject = {});
int  CallCount(std::string_view operation, std::string_view subject = {});

// What CreateWindowExA was given, one entry per window created since the last reset.
struct WindowRecord {
    std::string className;
    std::string title;     // the bytes as passed, in the ANSI code page
    DWORD       style = 0;
    DWORD       exStyle = 0;
    int         x = 0, y = 0, width = 0, height = 0;
};
std::span<const WindowRecord> CreatedWindows();

// Each OutputDebugStringA text as passed, from program start or the last reset (the first 10000).
const std::vector<std::string>& DebugLines();

// What DirectDraw holds now, so a test can tell that a Release really freed something.
struct LiveObjects {
    int directDraws = 0;
    int surfaces = 0;
    int palettes = 0;
    int clippers = 0;
};
LiveObjects CountLiveObjects();

// DirectDraw's side of the display alone, with no window involved: another program takes the
// display (every surface of an exclusive DirectDraw object is lost), or the application is
// deactivated (lost too, and not restorable until it is active again).
void LoseSurfaces();
void SetDirectDrawActive(bool active);

// Surfaces keep their writes waiting, so that a frame composed again as it was is not drawn again
// (on at a reset); off, every write is carried out at once, to hold the two to each other.
void KeepSurfaceWrites(bool on);
// Writes carried out into surfaces, and runs of waiting writes found done already, since the reset.
struct SurfaceWriteCounts {
    uint64_t carriedOut = 0;
    uint64_t foundDone = 0;
};
SurfaceWriteCounts CountSurfaceWrites();

// ---- What the core reports to it ----

// Asked at each operation's entry; an armed fault's result, which the operation then returns.
std::optional<int64_t> InjectedFault(std::string_view operation, std::string_view subject = {});
void NoteWindowCreated(WindowRecord record);
void NoteDebugLine(std::string_view text);

}  // namespace plat

// The backend that tests run on: no display, a clock that moves only when told to (or by a set step
// per presented frame), a script of timed actions, and records of everything the program showed.
// It implements core/backend.h and nothing more; what tests ask of the core is core/testing.h.
// Every test that drives the layer starts with plat::ResetForTests() and headless::Reset()
// (tests/support/fresh_start.h does both).
#pragma once

#include <windows.h>

#include "core/backend.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace headless {

// This backend as at program start: clock 0, frame step 16, no script, no pending event, no
// failures set, every record cleared, no window or mode.
void Reset();

// The clock GetTickCount reads. It runs on a 64-bit timeline; GetTickCount sees the low 32 bits.
void     SetTicks(uint32_t ms);
void     AdvanceTicks(uint32_t ms);
uint32_t Now();  // the clock as it stands: unlike the program's reads, looking does not move it
void     SetFrameStep(uint32_t ms);  // added after every presented frame; 16 at start, 0 allowed
void     SetReadStep(uint32_t ms);   // added after every read by the program, as a real clock runs on
                                     // while a program spins; 0 at start
// Real time each presented frame takes, as on a display that paces its flips; 0 at start. With
// `atOnceEvery`, every so many frames take none, as a paced flip that catches up after a late one.
void     SetPresentWait(uint32_t ms, uint32_t atOnceEvery = 0);
// What the display mode says of its refresh: 1000 at start (a frame is shown the moment it comes),
// 0 for nothing said.
void     SetRefreshRate(uint32_t hz);
// Sleep calls, and the milliseconds they asked for.
uint64_t Sleeps();
uint64_t SleptMs();

// Timed actions. AtMs and AtFrame are counted from the moment the script is installed: milliseconds
// of clock, or frames presented. Actions at the same moment happen in the order written.
class Script {
public:
    Script& AtMs(uint64_t ms);
    Script& AtFrame(uint64_t frame);

    Script& Hold(int vk);
    Script& Release(int vk);
    Script& Activate();
    Script& Deactivate();
    Script& Close();         // the user closes the window
    Script& LoseSurfaces();  // another program takes the display
    Script& ChooseWindowed(bool windowed);  // the player's Alt+Enter, as a backend tells it
    Script& Call(std::function<void()> action);

    // Without this the application is active as soon as its window is shown.
    Script& StartInactive();

    // The program is closed once it runs past either limit (clock since install, frames presented).
    Script& Limits(uint64_t ms, uint64_t frames);

    struct Action {
        enum Kind { Key, Activate, Deactivate, Close, Lose, Windowed, Callback } kind = Key;
        bool                  byFrame = false;
        uint64_t              at = 0;
        int                   vk = 0;
        bool                  down = false;  // Key: pressed; Windowed: in a window
        std::function<void()> callback;
    };
    std::vector<Action> actions;
    bool     startActive = true;
    uint64_t limitMs = 10 * 60 * 1000;
    uint64_t limitFrames = 10000;

private:
    Script& Add(Action a);
    bool     byFrame_ = false;
    uint64_t at_ = 0;
};

// Replaces the script; its times start now.
void SetScript(Script script);

// A key pressed or let go now, as a script's Hold and Release do: for a script's callback that
// chooses its key from what the program is doing.
void KeyNow(int vk, bool down);

// Opening the window or setting the mode can be made to fail, as on a machine without a display.
void FailOpenWindow(std::string whyNot);
void FailSetMode(std::string whyNot);
void SetScreenSize(int width, int height);  // what GetSystemMetrics reports; 1024 x 768 at start

// One presented frame: the 8-bit pixels as they were, and the palette that coloured them.
struct Frame {
    uint64_t                       index = 0;  // 0 for the first frame presented since Reset
    uint32_t                       tick = 0;   // the clock when it was presented
    int                            width = 0;
    int                            height = 0;
    std::vector<uint8_t>           pixels;     // width * height, rows top to bottom
    std::array<PALETTEENTRY, 256>  palette{};
    plat::backend::Rows            changed;    // the rows core said differ from the frame before

    uint8_t  Index(int x, int y) const;  // 0 outside the frame
    uint32_t Pixel(int x, int y) const;  // 0x00RRGGBB; 0 outside the frame
    std::vector<uint8_t> Png() const;  // as a PNG file holds it
};

// The frames kept, oldest first. Once it holds as many as it may keep, a new frame takes over the
// oldest one's place and memory, so a long run stops allocating.
class FrameLog {
public:
    size_t size() const { return slots_.size(); }
    bool   empty() const { return slots_.empty(); }
    const Frame& operator[](size_t i) const { return slots_[(first_ + i) % slots_.size()]; }
    const Frame& front() const { return (*this)[0]; }
    const Frame& back() const { return (*this)[slots_.size() - 1]; }

    Frame& Add(size_t keepLast);   // the place for a new frame; 0 keeps every one
    void   Keep(size_t keepLast);  // drops the oldest beyond `keepLast`

private:
    void Straighten();  // the oldest first again

    std::deque<Frame> slots_;  // a deque, so that a frame a caller holds never moves
    size_t first_ = 0;         // where the oldest is
};

// Frames are kept from Reset on; `keepLast` 0 keeps every one. At start: on, the last 100.
void CaptureFrames(bool on, size_t keepLast = 100);
const FrameLog& Frames();

struct MessageBoxRecord {
    std::string text;     // UTF-8
    std::string caption;  // UTF-8
    uint32_t    tick = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();

uint64_t Presents();    // frames presented since Reset
uint64_t Waits();       // times the program slept waiting for an event
bool     ModeSet();     // a display mode is in force now
int      ModeSets();    // times it was set
int      ModeRestores();
bool     WindowOpen();
int      WindowOpens();
const plat::backend::Launch& WindowLaunch();  // what the window last opened was handed
std::string WindowTitle();  // UTF-8, of the window last opened, as it was last set
bool     CursorShown();
// The window's icon as the layer set it: 0xAARRGGBB, top row first; empty when none was set.
std::span<const uint32_t> WindowIcon();
int      WindowIconWidth();
int      WindowIconHeight();

// Sound: what PlaySoundA handed the output, in order. The output opens at once and plays
// everything, unless told to fail.
struct SoundRecord {
    uint32_t tick = 0;      // the clock when it started
    uint64_t frame = 0;     // frames presented before it
    size_t   frames = 0;    // its length in sample frames
    int      rate = 0;
    uint64_t hash = 0;      // SoundHash of its sample bytes
};
const std::vector<SoundRecord>& Sounds();  // the first 10000 since Reset
int  AudioOpens();                         // times the output was asked for
int  SoundStops();                         // times what played was stopped
// From the next sound on, the output reports that it is gone, as an unplugged device does.
void FailAudio(std::string whyNot);
// FNV-1a of the sample bytes: names a sound in a record without keeping it.
uint64_t SoundHash(std::span<const uint8_t> bytes);

// A PNG file's bytes for 0x00RRGGBB pixels; empty when the sizes do not fit `xrgb`. Whoever keeps
// the picture writes the file: the backend writes none.
std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint32_t> xrgb);

}  // namespace headless

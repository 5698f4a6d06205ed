// The headless backend: the clock, the script and its timed actions, and the records of what was shown.
#include "headless/headless.h"

#include "core/backend.h"
#include "core/input/event_queue.h"
#include "core/codecs/codepage.h"
#include "core/graphics/pixels.h"
#include "core/win32/user.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace headless {
namespace {

using plat::backend::Event;

// Plays a display, keyboard and sound device in memory, driven by a script and a clock that moves
// only when told to. One State, reached through S(), is shared by the test's calls, which set it
// up and read its records, and by the backend functions the program calls. Presenting and waiting
// move the clock on; polling then turns the script actions that have come due into pending events
// and hands them out one at a time. Script times count from SetScript, so the clock should be set
// before the script is installed.
struct State {
    uint64_t clock = 0;
    uint32_t frameStep = 16;
    // Added at each Ticks call; at 0 the clock stands still however often the program reads it.
    uint32_t readStep = 0;

    Script   script;
    size_t   nextTime = 0;   // first time action not yet done, in `timeOrder`
    size_t   nextFrame = 0;  // the same for frame actions
    std::vector<size_t> timeOrder, frameOrder;
    uint64_t installClock = 0;
    uint64_t runMs = 0;  // clock the program itself used up since install: frames and waits, not SetTicks
    uint64_t installPresents = 0;
    // UINT64_MAX stands for none sent yet under this script.
    uint64_t closeSentAt = UINT64_MAX;  // presents + waits when the last limit Close went out

    plat::backend::EventQueue pending;  // events due and not yet polled

    // While one of these holds text, the matching call fails and gives that text as its reason.
    std::string failOpen, failMode;
    plat::backend::Launch launch;
    int screenWidth = 1024, screenHeight = 768;

    bool   capture = true;
    size_t keepLast = 100;
    FrameLog frames;
    std::vector<MessageBoxRecord> boxes;
    uint64_t presents = 0, waits = 0;
    uint64_t sleeps = 0, sleptMs = 0;
    uint32_t presentWaitMs = 0;
    uint32_t presentAtOnceEvery = 0;
    // Frames are shown the moment they come, so no frame is ever early; a test sets a display's.
    uint32_t refreshHz = 1000;
    uint64_t idleCloses = 0;
    bool modeSet = false;
    int  modeSets = 0, modeRestores = 0;
    bool windowOpen = false;
    int  windowOpens = 0;
    std::string title;
    bool cursorShown = true;
    std::vector<uint32_t> icon;
    int iconWidth = 0;
    int iconHeight = 0;

    std::vector<SoundRecord> sounds;  // reserved at Reset, so a record never allocates
    int audioOpens = 0, soundStops = 0;
    std::string failAudio;

    State() { sounds.reserve(kMaxSounds); }
    static constexpr size_t kMaxSounds = 10000;
};

State& S()
{
    static State s;
    return s;
}

void Push(Event::Kind kind, int vk = 0)
{
    S().pending.Push(Event{kind, vk});
}

void Perform(const Script::Action& a)
{
    switch (a.kind) {
    case Script::Action::Key:        Push(a.down ? Event::KeyDown : Event::KeyUp, a.vk); break;
    case Script::Action::Activate:   Push(Event::Activate); break;
    case Script::Action::Deactivate: Push(Event::Deactivate); break;
    case Script::Action::Close:      Push(Event::Close); break;
    case Script::Action::Lose:       Push(Event::DisplayLost); break;
    // This kind has no key; `down` carries the choice of windowed or not.
    case Script::Action::Windowed:   S().pending.Push(Event{Event::Windowed, 0, a.down}); break;
    case Script::Action::Callback:
        // Runs at once, while the other kinds only queue an event: a callback due together with a
        // key press runs before the program has polled that key.
        if (a.callback) a.callback();
        break;
    }
}

// A test may set the clock back before the script's start; nothing is due then.
uint64_t SinceInstall() { return S().clock > S().installClock ? S().clock - S().installClock : 0; }
uint64_t FramesSinceInstall() { return S().presents - S().installPresents; }

void RunDue()
{
    State& s = S();
    // A callback may install a new script; the indices are read afresh each time round.
    while (s.nextTime < s.timeOrder.size()) {
        const Script::Action& a = s.script.actions[s.timeOrder[s.nextTime]];
        // The order is sorted by time, so the first action not yet due ends the search.
        if (a.at > SinceInstall()) break;
        // Moved on before the action runs: a callback that installs a new script sets the index to
        // 0, and a later increment would skip that script's first action.
        ++s.nextTime;
        // Performed from a copy, because SetScript inside a callback replaces the vector that `a`
        // refers to.
        Perform(Script::Action(a));
    }
    while (s.nextFrame < s.frameOrder.size()) {
        const Script::Action& a = s.script.actions[s.frameOrder[s.nextFrame]];
        if (a.at > FramesSinceInstall()) break;
        ++s.nextFrame;
        Perform(Script::Action(a));
    }
}

// A program that runs on past its limits is asked to close, once per frame or wait, so that no
// test hangs.
void CloseIfPastLimits()
{
    State& s = S();
    // runMs rather than the clock, so that a test jumping ahead with SetTicks does not use up the
    // program's time.
    const bool past = s.runMs >= s.script.limitMs || FramesSinceInstall() >= s.script.limitFrames;
    if (!past) return;
    const uint64_t progress = s.presents + s.waits;
    // With 10 presents and 2 waits the mark is 12: further polls at 12 send nothing more, and the
    // next frame or wait makes it 13 and allows another Close.
    if (s.closeSentAt == progress) return;
    s.closeSentAt = progress;
    Push(Event::Close);
}

}  // namespace

Script& Script::AtMs(uint64_t ms)
{
    // Holds for every action added after it, until the next AtMs or AtFrame.
    byFrame_ = false;
    at_ = ms;
    return *this;
}

Script& Script::AtFrame(uint64_t frame)
{
    byFrame_ = true;
    at_ = frame;
    return *this;
}

Script& Script::Add(Action a)
{
    // The stamp is set here, which is why the calls below can pass false and 0 for these two.
    a.byFrame = byFrame_;
    a.at = at_;
    actions.push_back(std::move(a));
    return *this;
}

Script& Script::Hold(int vk) { return Add({Action::Key, false, 0, vk, true, {}}); }
Script& Script::Release(int vk) { return Add({Action::Key, false, 0, vk, false, {}}); }
Script& Script::Activate() { return Add({Action::Activate, false, 0, 0, false, {}}); }
Script& Script::Deactivate() { return Add({Action::Deactivate, false, 0, 0, false, {}}); }
Script& Script::Close() { return Add({Action::Close, false, 0, 0, false, {}}); }
Script& Script::LoseSurfaces() { return Add({Action::Lose, false, 0, 0, false, {}}); }
Script& Script::ChooseWindowed(bool windowed) { return Add({Action::Windowed, false, 0, 0, windowed, {}}); }
Script& Script::Call(std::function<void()> action) { return Add({Action::Callback, false, 0, 0, false, std::move(action)}); }

Script& Script::StartInactive()
{
    startActive = false;
    return *this;
}

Script& Script::Limits(uint64_t ms, uint64_t frames)
{
    limitMs = ms;
    limitFrames = frames;
    return *this;
}

void SetScript(Script script)
{
    State& s = S();
    s.script = std::move(script);
    s.timeOrder.clear();
    s.frameOrder.clear();
    // Both lists hold indices into the actions, which keep the order they were written in.
    for (size_t i = 0; i < s.script.actions.size(); ++i)
        (s.script.actions[i].byFrame ? s.frameOrder : s.timeOrder).push_back(i);
    auto byTime = [&](size_t a, size_t b) { return s.script.actions[a].at < s.script.actions[b].at; };
    // Stable, so that actions with the same time happen as written: a Hold and a Release both at
    // 100 ms stay a press and then a release.
    std::stable_sort(s.timeOrder.begin(), s.timeOrder.end(), byTime);
    std::stable_sort(s.frameOrder.begin(), s.frameOrder.end(), byTime);
    s.nextTime = s.nextFrame = 0;
    // Times and frames count from here. Events already pending are kept and reach the program
    // before those of the new script.
    s.installClock = s.clock;
    s.runMs = 0;
    s.installPresents = s.presents;
    s.closeSentAt = UINT64_MAX;
}

void KeyNow(int vk, bool down)
{
    Push(down ? Event::KeyDown : Event::KeyUp, vk);
}

void Reset()
{
    // The move hands over the new State's reserved sound storage, whose capacity PlayPcm uses as
    // its limit.
    S() = State{};
}

void SetTicks(uint32_t ms) { S().clock = ms; }
void AdvanceTicks(uint32_t ms) { S().clock += ms; }
uint32_t Now() { return static_cast<uint32_t>(S().clock); }
void SetFrameStep(uint32_t ms) { S().frameStep = ms; }
void SetReadStep(uint32_t ms) { S().readStep = ms; }
// With atOnceEvery 3, presents 3, 6 and 9 return without the wait; with 0 each one waits.
void SetPresentWait(uint32_t ms, uint32_t atOnceEvery)
{
    S().presentWaitMs = ms;
    S().presentAtOnceEvery = atOnceEvery;
}
void SetRefreshRate(uint32_t hz) { S().refreshHz = hz; }
uint64_t Sleeps() { return S().sleeps; }
uint64_t SleptMs() { return S().sleptMs; }

void FailOpenWindow(std::string whyNot) { S().failOpen = std::move(whyNot); }
void FailAudio(std::string whyNot) { S().failAudio = std::move(whyNot); }
const std::vector<SoundRecord>& Sounds() { return S().sounds; }
int AudioOpens() { return S().audioOpens; }
int SoundStops() { return S().soundStops; }

// FNV-1a in 64 bits: the product wraps by design, equal bytes give equal hashes, and no bytes give
// the starting value.
uint64_t SoundHash(std::span<const uint8_t> bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}
void FailSetMode(std::string whyNot) { S().failMode = std::move(whyNot); }
void SetScreenSize(int width, int height)
{
    S().screenWidth = width;
    S().screenHeight = height;
}

uint8_t Frame::Index(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

uint32_t Frame::Pixel(int x, int y) const
{
    // Checked here too, since Index gives 0 for a place outside, and that is also a real palette
    // entry with a colour of its own.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return plat::PaletteColour(palette[Index(x, y)]);
}

std::vector<uint8_t> Frame::Png() const
{
    std::vector<uint32_t> xrgb(pixels.size());
    plat::ExpandPixels(pixels, width, width, height, plat::ExpandPalette(palette), xrgb, width);
    return EncodePng(width, height, xrgb);
}

// The limit applies at once to the frames already kept; 0 sets no limit. Turning capture off
// leaves them readable.
void CaptureFrames(bool on, size_t keepLast)
{
    State& s = S();
    s.capture = on;
    s.keepLast = keepLast;
    s.frames.Keep(keepLast);
}

const FrameLog& Frames() { return S().frames; }

// The frame returned may be a reused one with its old contents, so the caller must fill in every
// field.
Frame& FrameLog::Add(size_t keepLast)
{
    Keep(keepLast);
    // With keepLast 3, places holding frames 3, 1, 2 and first_ at 1, frame 4 overwrites frame 1
    // and first_ becomes 2.
    if (keepLast && slots_.size() == keepLast) {
        // Full: the oldest place becomes the newest.
        Frame& f = slots_[first_];
        first_ = (first_ + 1) % slots_.size();
        return f;
    }
    Straighten();  // so that the newest goes at the end
    return slots_.emplace_back();
}

void FrameLog::Keep(size_t keepLast)
{
    if (!keepLast || slots_.size() <= keepLast) return;
    // Only after this is the front of the vector the oldest frame, which the erase below relies
    // on: going from 5 frames to 2 drops the first 3.
    Straighten();
    slots_.erase(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(slots_.size() - keepLast));
}

void FrameLog::Straighten()
{
    if (first_ == 0) return;
    std::rotate(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(first_), slots_.end());
    first_ = 0;
}
const std::vector<MessageBoxRecord>& MessageBoxes() { return S().boxes; }
uint64_t Presents() { return S().presents; }
uint64_t Waits() { return S().waits; }
bool ModeSet() { return S().modeSet; }
int ModeSets() { return S().modeSets; }
int ModeRestores() { return S().modeRestores; }
bool WindowOpen() { return S().windowOpen; }
int WindowOpens() { return S().windowOpens; }
const plat::backend::Launch& WindowLaunch() { return S().launch; }
std::string WindowTitle() { return S().title; }
bool CursorShown() { return S().cursorShown; }
int WindowIconWidth() { return S().iconWidth; }
int WindowIconHeight() { return S().iconHeight; }
std::span<const uint32_t> WindowIcon() { return S().icon; }

}  // namespace headless

namespace plat::backend {

using headless::S;

bool OpenWindow(std::string_view title, const Launch& launch, std::string& whyNot)
{
    auto& s = S();
    // Recorded before the failure check, so a test can see what a refused window was asked for.
    s.launch = launch;
    if (!s.failOpen.empty()) {
        whyNot = s.failOpen;
        return false;
    }
    s.windowOpen = true;
    ++s.windowOpens;
    s.title = title;
    // Queued, not delivered: ShowWindow pumps right after opening and so passes it to the window
    // before it returns.
    if (s.script.startActive) headless::Push(Event::Activate);
    return true;
}

void CloseWindow() { S().windowOpen = false; }
void SetWindowTitle(std::string_view title) { S().title = title; }

void SetWindowIcon(std::span<const uint32_t> argb, int width, int height)
{
    S().icon.assign(argb.begin(), argb.end());
    S().iconWidth = width;
    S().iconHeight = height;
}
void ShowCursor(bool show) { S().cursorShown = show; }

bool SetMode(int, int, std::string& whyNot)
{
    auto& s = S();
    if (!s.failMode.empty()) {
        whyNot = s.failMode;
        return false;
    }
    s.modeSet = true;
    ++s.modeSets;
    return true;
}

void RestoreMode()
{
    auto& s = S();
    // A restore with no mode set is not counted.
    if (s.modeSet) ++s.modeRestores;
    s.modeSet = false;
}

void ScreenSize(const Desktop&, int& width, int& height)
{
    width = S().screenWidth;
    height = S().screenHeight;
}

void Present(std::span<const uint8_t> pixels, int pitch, int width, int height,
             std::span<const PALETTEENTRY, 256> palette, Rows changed)
{
    auto& s = S();
    // A frame with unusable sizes leaves no record, yet it still counts as a present and takes its
    // time below.
    if (s.capture && width > 0 && height > 0 && pitch >= width) {
        headless::Frame& f = s.frames.Add(s.keepLast);
        f.index = s.presents;
        f.tick = static_cast<uint32_t>(s.clock);
        f.width = width;
        f.height = height;
        f.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            // Rows lie pitch apart in the source and close together in the record: with pitch 800
            // and width 640, row 2 goes from 1600 to 1280.
            const size_t from = static_cast<size_t>(y) * static_cast<size_t>(pitch);
            const size_t to = static_cast<size_t>(y) * static_cast<size_t>(width);
            // Stops before a row that would reach past the end of the source.
            if (from + static_cast<size_t>(width) > pixels.size()) break;
            std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(from), width,
                        f.pixels.begin() + static_cast<std::ptrdiff_t>(to));
        }
        std::copy(palette.begin(), palette.end(), f.palette.begin());
        f.changed = changed;
    }
    ++s.presents;
    s.clock += s.frameStep;
    s.runMs += s.frameStep;
    // Taken after the increment, so presents count from 1 here, while a frame's index counts from
    // 0.
    const bool atOnce = s.presentAtOnceEvery > 0 && s.presents % s.presentAtOnceEvery == 0;
    if (s.presentWaitMs > 0 && !atOnce) std::this_thread::sleep_for(std::chrono::milliseconds(s.presentWaitMs));
}

bool PollEvent(Event& event)
{
    auto& s = S();
    headless::RunDue();
    // Asked only when nothing is pending, so due events go first. The Close is popped by this same
    // call; the next poll sees no progress and returns false, which ends the caller's loop.
    if (s.pending.Empty()) headless::CloseIfPastLimits();
    return s.pending.Pop(event);
}

void WaitEvent()
{
    auto& s = S();
    // Counted first: this is the progress that lets a program past its limits be sent another
    // Close.
    ++s.waits;
    headless::RunDue();
    if (!s.pending.Empty()) return;
    // Nothing due: time passes until the next timed action, or the next framed one comes early.
    if (s.nextTime < s.timeOrder.size()) {
        const uint64_t at = s.script.actions[s.timeOrder[s.nextTime]].at;
        // Installed at 1000 with an action at 500 and the clock at 1200, this gives 1500 and adds
        // 300 to runMs. The clock is never moved back. The action itself is left to the next poll.
        const uint64_t due = std::max(s.clock, s.installClock + at);
        s.runMs += due - s.clock;
        s.clock = due;
        return;
    }
    if (s.nextFrame < s.frameOrder.size()) {
        // Without frames its number would never come, so it is done now. Copied, and the index
        // moved on first, for the same reasons as in RunDue.
        const headless::Script::Action a = s.script.actions[s.frameOrder[s.nextFrame]];
        ++s.nextFrame;
        headless::Perform(a);
        return;
    }
    // Nothing is left to happen: the user closes the program. One that still waits after many
    // closes would wait for ever; better a failed test than a hung one.
    if (++s.idleCloses > 100000) {
        std::fputs("headless: the program keeps waiting with nothing left to happen\n", stderr);
        std::abort();
    }
    headless::Push(Event::Close);
}

void FramePixelsChanging() {}

int RefreshRate() { return static_cast<int>(S().refreshHz); }

void Sleep(uint32_t ms)
{
    ++S().sleeps;
    S().sleptMs += ms;
    // Real time passes, but the script's clock does not move.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint32_t Ticks()
{
    auto& s = S();
    const auto now = static_cast<uint32_t>(s.clock);
    // After the value is taken: at clock 100 with a step of 5, two reads give 100 and 105. A loop
    // that only watches the clock can end this way.
    s.clock += s.readStep;
    return now;
}

void ShowMessage(std::string_view text, std::string_view caption)
{
    auto& s = S();
    s.boxes.push_back({std::string(text), std::string(caption), static_cast<uint32_t>(s.clock)});
}

void OpenAudio() { ++S().audioOpens; }

bool PlayPcm(const Pcm& pcm, std::string& whyNot)
{
    auto& s = S();
    if (!s.failAudio.empty()) {
        whyNot = s.failAudio;
        return false;
    }
    // Once the reserved space is full, further sounds still report success but are not recorded.
    if (s.sounds.size() < s.sounds.capacity())
        s.sounds.push_back({static_cast<uint32_t>(s.clock), s.presents, pcm.Frames(), pcm.rate, headless::SoundHash(pcm.bytes)});
    return true;
}

void StopPcm() { ++S().soundStops; }

std::optional<std::string> AccountName()
{
    return plat::SystemAccountName();
}

std::string TextToUtf8(std::string_view shiftJis)
{
    return plat::ShiftJisToUtf8(shiftJis);
}

void Shutdown() {}

void FilesChanged() {}

}  // namespace plat::backend

// Sound through SDL's audio callback. Finding out that there is no device can take longer than a
// frame (ALSA alone looks for a card for about 10 ms), so the device is opened on a thread of its
// own and the game never waits for it. A few slots hold copies of the sounds: the one playing, and
// those fading out after a new one took their place. The game writes a slot only while the
// callback cannot be reading it, so the lock between them guards a handful of flags and is never
// held while samples are copied or mixed.
//
// A device left open in silence costs its callback's wake-ups (about 43 a second) for nothing, and
// a paused one costs the same: SDL's thread goes on feeding it silence. So after a second with
// nothing to play the same thread closes it, and SDL's sound with it; the next sound opens it
// again as the first one did.
#include "core/backend.h"
#include "sdl/audio.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>

namespace plat::sdl {
namespace {

constexpr int      kSlots = 4;
constexpr size_t   kMaxFrames = backend::Pcm::kMaxFrames;
constexpr int      kFadeMs = backend::Pcm::kFadeMs;
constexpr uint32_t kStaleMs = 250;          // a sound still waiting for the device after this is dropped
constexpr auto     kQuietAfter = std::chrono::seconds(1);  // silence for this long closes the device
constexpr auto     kCloseWait = std::chrono::milliseconds(150);  // a device that answers closes in a few

// Signals are the main thread's: it ends the game on them, and a signal taken by a thread of the
// sound's (or by the threads the sound libraries start from one) would leave it asleep.
void BlockSignals()
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

// kQuiet: opened once, closed again in silence; the next sound opens it anew.
enum State { kIdle, kOpening, kOpen, kFailed, kQuiet };

// In the program's zeroed memory, which costs nothing until a sound is written into it: playing
// never allocates.
struct Slot {
    std::array<int16_t, kMaxFrames> samples;  // mono
    size_t frames = 0;
    int    rate = 0;
};

// What the callback plays; only the callback touches these.
struct Voice {
    int      slot = -1;  // -1: silent
    uint64_t pos = 0;    // source frames, 32.32 fixed point
    uint64_t step = 0;
    int      fade = -1;  // device frames of fading left; -1 while it plays at full level
};

struct Audio {
    // Between the game and the callback, under `lock`.
    std::mutex lock;
    std::array<bool, kSlots> busy{};  // the callback has it, or is about to
    int      start = -1;              // the slot PlayPcm handed over, not yet started
    uint32_t startAsked = 0;
    bool     stop = false;

    std::array<Slot, kSlots> slots;     // samples written by the game only while not busy
    std::array<Voice, kSlots> voices;   // the callback's own
    int deviceRate = 0, fadeFrames = 1;  // set before the callback first runs

    std::atomic<int> state{kIdle};
    std::string      why;  // written before state becomes kFailed
    // The device's own thread (Keep): opens it, closes it in silence, opens it again when asked.
    std::thread      keeper;
    std::condition_variable wake;  // with `lock`: a sound asked for, or the end
    bool     reopen = false;       // under `lock`
    bool     ending = false;       // under `lock`
    std::atomic<uint32_t> heard{0};  // SDL_GetTicks when the callback last had anything to play
    SDL_AudioDeviceID device = 0;  // with SDL's sound started, for as long as it is open; the keeper's
    bool             left = false;  // a device that did not answer, left to the process's end

    // The keeper ended and the device closed: no callback reads a slot after this. Both wait on
    // the sound server, which may not answer (stopped, or slow): past kCloseWait the device is
    // left as it is, so quitting never waits on it. False then.
    bool Close()
    {
        if (left) return false;
        {
            std::lock_guard<std::mutex> hold(lock);
            ending = true;
        }
        wake.notify_all();
        std::promise<void> done;
        std::future<void> closed = done.get_future();
        std::thread closer([this, kept = std::move(keeper), done = std::move(done)]() mutable {
            BlockSignals();
            if (kept.joinable()) kept.join();
            if (device != 0) {
                SDL_CloseAudioDevice(device);
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
            device = 0;
            done.set_value();
        });
        if (closed.wait_for(kCloseWait) != std::future_status::ready) {
            closer.detach();
            left = true;
            return false;
        }
        closer.join();
        std::lock_guard<std::mutex> hold(lock);
        ending = false;
        reopen = false;
        if (state.load() == kOpen || state.load() == kQuiet) state.store(kIdle);
        return true;
    }
};

// Never destroyed: a device left open may still call Mix, or finish opening, while the program's
// globals go. A program that ends without the backend's Shutdown (a benchmark, a test) ends its
// sound here.
union Forever {
    Audio audio;
    // Default-initialised, not value-initialised: `audio()` would first write zeros over all of
    // the slots' samples, and the memory they were meant to save would be the program's at start.
    Forever() { ::new (static_cast<void*>(&audio)) Audio; }
    ~Forever() { audio.Close(); }
};
Forever g_forever;
Audio& g_audio = g_forever.audio;

int Sample(const Slot& s, uint64_t pos)
{
    const size_t i = static_cast<size_t>(pos >> 32);
    const int a = s.samples[i];
    const int b = i + 1 < s.frames ? s.samples[i + 1] : 0;
    const auto frac = static_cast<int64_t>((pos >> 16) & 0xFFFF);
    // In 64 bits: neighbours far apart (noise, a square wave) times the fraction overflow an int.
    return a + static_cast<int>((b - a) * frac / 65536);
}

void Mix(void*, Uint8* stream, int len)
{
    Audio& a = g_audio;
    int start;
    bool stop;
    uint32_t asked;
    {
        std::lock_guard<std::mutex> hold(a.lock);
        start = a.start;
        stop = a.stop;
        asked = a.startAsked;
        a.start = -1;
        a.stop = false;
    }
    std::array<int, 2 * kSlots> done{};
    int doneCount = 0;
    if (start >= 0 && SDL_GetTicks() - asked > kStaleMs) {
        done[doneCount++] = start;
        start = -1;
    }
    if (stop || start >= 0)
        for (Voice& v : a.voices)
            if (v.slot >= 0 && v.fade < 0) v.fade = a.fadeFrames;
    if (start >= 0) {
        // A free voice, or else the one closest to the end of its fade.
        Voice* place = &a.voices[0];
        for (Voice& v : a.voices)
            if (v.slot < 0 || (place->slot >= 0 && v.fade < place->fade)) place = &v;
        if (place->slot >= 0) done[doneCount++] = place->slot;
        const Slot& s = a.slots[static_cast<size_t>(start)];
        *place = Voice{start, 0, (static_cast<uint64_t>(s.rate) << 32) / static_cast<uint64_t>(a.deviceRate), -1};
    }

    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t count = static_cast<size_t>(len) / sizeof(int16_t);
    std::fill(out, out + count, int16_t{0});
    for (Voice& v : a.voices) {
        if (v.slot < 0) continue;
        const Slot& s = a.slots[static_cast<size_t>(v.slot)];
        for (size_t i = 0; i < count; ++i) {
            if ((v.pos >> 32) >= s.frames || v.fade == 0) {
                done[doneCount++] = v.slot;
                v = Voice{};
                break;
            }
            int sample = Sample(s, v.pos);
            if (v.fade > 0) sample = sample * v.fade-- / a.fadeFrames;
            out[i] = static_cast<int16_t>(std::clamp(out[i] + sample, -32768, 32767));
            v.pos += v.step;
        }
    }
    if (doneCount > 0) {
        std::lock_guard<std::mutex> hold(a.lock);
        for (int i = 0; i < doneCount; ++i) a.busy[static_cast<size_t>(done[i])] = false;
    }
    if (doneCount > 0 || std::any_of(a.voices.begin(), a.voices.end(), [](const Voice& v) { return v.slot >= 0; }))
        a.heard.store(SDL_GetTicks(), std::memory_order_relaxed);
}

// ALSA prints a page of complaints to standard error when it finds no card; the one line the
// core writes says it better. The handler is ALSA's own setting, in the library SDL loaded.
void IgnoreAlsa(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(IgnoreAlsa);
    dlclose(alsa);
}

bool TryDevice()
{
    Audio& a = g_audio;
    // Without a device SDL's sound is given up at once: its driver would otherwise go on watching
    // for devices (ALSA's looks for cards every second), for the rest of the run.
    auto fail = [](const char* what) {
        g_audio.why = std::string(what) + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_audio.state.store(kFailed, std::memory_order_release);
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail("SDL has no sound driver: ");
    QuietAlsa();
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // about 23 ms a callback: sounds start at most that late
    want.callback = Mix;
    a.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (a.device == 0) return fail("no sound device: ");
    a.deviceRate = have.freq;
    a.fadeFrames = std::max(1, have.freq * kFadeMs / 1000);
    a.heard.store(SDL_GetTicks(), std::memory_order_relaxed);
    SDL_PauseAudioDevice(a.device, 0);
    a.state.store(kOpen, std::memory_order_release);
    return true;
}

// Nothing plays, nothing is about to, and nothing has for a while (under `lock`).
bool Quiet(const Audio& a)
{
    if (a.start >= 0 || std::any_of(a.busy.begin(), a.busy.end(), [](bool b) { return b; })) return false;
    return SDL_GetTicks() - a.heard.load(std::memory_order_relaxed) >= 1000;
}

void Keep()
{
    BlockSignals();
    Audio& a = g_audio;
    while (TryDevice()) {
        std::unique_lock<std::mutex> hold(a.lock);
        // Open: looked at once a second until it has been quiet for one.
        while (!a.ending && !Quiet(a)) a.wake.wait_for(hold, kQuietAfter);
        if (a.ending) break;
        a.state.store(kQuiet, std::memory_order_release);
        a.reopen = false;
        hold.unlock();
        // The callback has stopped once this returns: its voices are nobody's.
        SDL_CloseAudioDevice(std::exchange(a.device, 0));
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        hold.lock();
        a.voices = {};
        // A sound that came while closing did not reach the callback: it waits for the new device.
        for (size_t i = 0; i < a.busy.size(); ++i) a.busy[i] = static_cast<int>(i) == a.start;
        // Closed: asleep until a sound is asked for.
        while (!a.ending && !a.reopen) a.wake.wait(hold);
        if (a.ending) break;
        a.state.store(kOpening, std::memory_order_release);
    }
    // SDL keeps its error text per thread and frees it only for threads it made itself.
    SDL_TLSCleanup();
}

}  // namespace

bool CloseAudio()
{
    return g_audio.Close();
}

}  // namespace plat::sdl

namespace plat::backend {

using sdl::g_audio;

void OpenAudio()
{
    auto& a = g_audio;
    if (a.state.load() != sdl::kIdle) return;
    a.state.store(sdl::kOpening);
    a.keeper = std::thread(sdl::Keep);
}

bool PlayPcm(const Pcm& pcm, std::string& whyNot)
{
    auto& a = g_audio;
    const int state = a.state.load(std::memory_order_acquire);
    if (state == sdl::kFailed) {
        whyNot = a.why;
        return false;
    }
    if (state == sdl::kIdle) return true;
    int free = -1;
    {
        std::lock_guard<std::mutex> hold(a.lock);
        // Under the lock the keeper cannot be closing the device it looks at.
        if (a.state.load() == sdl::kOpen && SDL_GetAudioDeviceStatus(a.device) == SDL_AUDIO_STOPPED) {
            whyNot = "the sound device went away";
            return false;
        }
        for (int i = 0; i < sdl::kSlots && free < 0; ++i)
            if (!a.busy[static_cast<size_t>(i)]) free = i;
    }
    if (free < 0) return true;  // four sounds begun within a few milliseconds: this one is dropped

    sdl::Slot& s = a.slots[static_cast<size_t>(free)];
    s.frames = std::min(pcm.Frames(), sdl::kMaxFrames);
    s.rate = pcm.rate;
    for (size_t i = 0; i < s.frames; ++i) s.samples[i] = static_cast<int16_t>(pcm.Frame(i));

    {
        std::lock_guard<std::mutex> hold(a.lock);
        if (a.start >= 0) a.busy[static_cast<size_t>(a.start)] = false;  // never started: it is free again
        a.busy[static_cast<size_t>(free)] = true;
        a.start = free;
        a.startAsked = SDL_GetTicks();
        a.stop = false;
        if (a.state.load() != sdl::kQuiet || a.reopen) return true;
        a.reopen = true;
    }
    a.wake.notify_one();
    return true;
}

void StopPcm()
{
    auto& a = g_audio;
    std::lock_guard<std::mutex> hold(a.lock);
    if (a.start >= 0) a.busy[static_cast<size_t>(a.start)] = false;
    a.start = -1;
    a.stop = true;
}

}  // namespace plat::backend

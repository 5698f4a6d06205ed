// The idle floor: an SDL window like plomek's on a bare X server (a borderless window over the
// whole desktop, or PLOMEK_WINDOWED=1 a window of the largest whole multiple of 640 x 480 that
// fits; with no window manager to answer, a full-screen request would only wait), one black frame through the
// window's own surface, then 60 passes a second of taking SDL's events and sleeping to the next
// deadline. Nothing is drawn after the first frame. With PLOMEK_T0_NS (ns since 1970 at start)
// it prints the first frame and the frame count in plomek's words, so that scripts read both alike.
// With PLOMEK_FLOOR_SOUND=1 it also keeps a sound device open as plomek's is (22050 Hz, mono,
// 16 bits, 512 frames a callback), playing silence: what sound costs any SDL program.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

bool Asked(const char* name)
{
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

bool Windowed() { return Asked("PLOMEK_WINDOWED"); }

void Silence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

// The device, or 0 where there is none (the floor runs on without it).
SDL_AudioDeviceID OpenSound()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = Silence;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        std::fprintf(stderr, "sdlfloor: no sound device: %s\n", SDL_GetError());
        return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return device;
}

SDL_Window* OpenWindow()
{
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0) desktop = {0, 640, 480, 60, nullptr};
    if (!Windowed())
        return SDL_CreateWindow("floor", 0, 0, desktop.w, desktop.h,
                                SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Rect usable{0, 0, desktop.w, desktop.h};
    SDL_GetDisplayUsableBounds(0, &usable);
    int scale = 1;
    while (640 * (scale + 1) <= usable.w && 480 * (scale + 1) <= usable.h) ++scale;
    return SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
}

double MsSince(const char* t0)
{
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    return double(now.count() - std::atoll(t0)) / 1e6;
}

}  // namespace

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdlfloor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = OpenWindow();
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) {
        std::fprintf(stderr, "sdlfloor: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window);
    const char* t0 = std::getenv("PLOMEK_T0_NS");
    if (t0) std::fprintf(stderr, "plomek: first frame %.1f ms after start\n", MsSince(t0));
    const SDL_AudioDeviceID sound = Asked("PLOMEK_FLOOR_SOUND") ? OpenSound() : 0;

    const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
    const Clock::time_point first = Clock::now();
    Clock::time_point next = first;
    unsigned long long frames = 0;
    for (bool running = true; running;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) running = false;
            // A new size takes a new surface; it is shown black again, as a game would redraw.
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                (surface = SDL_GetWindowSurface(window))) {
                SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
                SDL_UpdateWindowSurface(window);
            }
        }
        ++frames;
        next += period;
        if (Clock::now() > next + period) next = Clock::now();
        std::this_thread::sleep_until(next);
    }
    if (t0) {
        const double seconds = std::chrono::duration<double>(Clock::now() - first).count();
        std::fprintf(stderr, "plomek: %llu frames in %.2f s (%.1f per second), 0 of them changed\n", frames, seconds,
                     double(frames) / seconds);
    }
    if (sound) SDL_CloseAudioDevice(sound);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// Signals and a lost display. Xlib's own answer to a dead connection is exit(), whose clean-up then
// calls into SDL and Xlib on that very connection and can spin for ever; nothing may run after it.
#include "sdl/lifecycle.h"

#include "sdl/desktop.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <csignal>
#include <unistd.h>

namespace plat::sdl {
namespace {

volatile std::sig_atomic_t g_hangup = 0;
volatile std::sig_atomic_t g_sdlTakesTerm = 0;
volatile std::sig_atomic_t g_quitSignal = 0;

// SDL's own handlers for SIGINT and SIGTERM, which each signal is handed on to once noted.
struct Chained {
    int sig;
    struct sigaction sdl;
    bool ours;
};
Chained g_chained[] = {{SIGINT, {}, false}, {SIGTERM, {}, false}};

extern "C" void OnQuitSignal(int sig, siginfo_t* info, void* context)
{
    // SDL turns the signal into its quit event only at its next pump of events, which may be a
    // quarter of a second away: noted here, the backend pumps at once.
    g_quitSignal = 1;
    for (const Chained& c : g_chained) {
        if (c.sig != sig) continue;
        if (c.sdl.sa_flags & SA_SIGINFO) c.sdl.sa_sigaction(sig, info, context);
        else if (c.sdl.sa_handler != SIG_DFL && c.sdl.sa_handler != SIG_IGN) c.sdl.sa_handler(sig);
    }
}

bool HasHandler(int sig)
{
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) != 0) return false;
    if (now.sa_flags & SA_SIGINFO) return true;
    return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
}

extern "C" void OnHangup(int)
{
    // SDL turns SIGTERM into its quit event and wakes a waiting SDL_WaitEvent for it; both the
    // test and the raise are safe in a signal handler.
    if (g_sdlTakesTerm)
        raise(SIGTERM);
    else
        g_hangup = 1;
}

void (*g_endSession)() = nullptr;

extern "C" int OnDisplayLost(Display*)
{
    static const char kLine[] = "plomek: the display was lost; the game ends\n";
    ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
    (void)written;
    // The game keeps its score and settings first; should that meet the dead connection after
    // all, this runs again and ends at once.
    static bool s_ending = false;
    if (!s_ending && g_endSession) {
        s_ending = true;
        g_endSession();
    }
    _exit(1);
}

}  // namespace

void WatchSignals()
{
    struct sigaction now {};
    if (sigaction(SIGHUP, nullptr, &now) != 0) return;
    // Left alone when someone chose otherwise, as nohup does.
    if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
    struct sigaction ours {};
    ours.sa_handler = OnHangup;
    sigemptyset(&ours.sa_mask);
    sigaction(SIGHUP, &ours, nullptr);
}

void WatchDisplay()
{
    g_sdlTakesTerm = HasHandler(SIGTERM) ? 1 : 0;
    for (Chained& c : g_chained) {
        if (c.ours || !HasHandler(c.sig) || sigaction(c.sig, nullptr, &c.sdl) != 0) continue;
        struct sigaction ours {};
        ours.sa_sigaction = OnQuitSignal;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&ours.sa_mask);
        c.ours = sigaction(c.sig, &ours, nullptr) == 0;
    }
    if (VideoDriverIs("x11")) XSetIOErrorHandler(OnDisplayLost);
}

void EndSessionWith(void (*endSession)())
{
    g_endSession = endSession;
}

bool TakeQuitSignal()
{
    if (!g_quitSignal) return false;
    g_quitSignal = 0;
    return true;
}

bool TakeHangup()
{
    if (!g_hangup) return false;
    g_hangup = 0;
    return true;
}

void StopWatchingSignals()
{
    g_sdlTakesTerm = 0;
    // SDL's handlers back in place, for SDL_Quit to find and take away.
    for (Chained& c : g_chained) {
        struct sigaction now {};
        if (c.ours && sigaction(c.sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
            now.sa_sigaction == OnQuitSignal)
            sigaction(c.sig, &c.sdl, nullptr);
        c.ours = false;
    }
}

}  // namespace plat::sdl

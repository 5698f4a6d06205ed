// The layer's own command-line options, taken before the game sees its command line, and the
// environment variables that stand in for them.
#pragma once

#include "core/backend.h"
#include "core/codecs/printable.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

// What the display should do at start; a choice left empty falls back on the environment.
struct DisplayOptions {
    std::optional<bool> windowed;  // --windowed / --fullscreen; else PLOMEK_WINDOWED
    bool noVsync = false;          // --no-vsync; else PLOMEK_NO_VSYNC
};

struct SoundOptions {
    bool mute = false;  // --mute; else PLOMEK_MUTE
};

struct Options {
    enum class Action { Run, Help, Version, Unknown, NoFile };
    Action         action = Action::Run;
    DisplayOptions display;
    SoundOptions   sound;
    std::string    unknown;      // the option not understood, for Action::Unknown and NoFile
    std::string    commandLine;  // what is left, for WinMain
};

// argv as main() has it, program name first. Pure: reads nothing else.
Options ParseOptions(std::span<const char* const> argv);

// Acts on Help, Version and Unknown: returns the exit code, or nothing when the game should run.
std::optional<int> AnswerOptions(const Options& options, std::FILE* out, std::FILE* err);

// Set once by main, read when the window opens.
DisplayOptions& LaunchDisplayOptions();

// What the backend is handed at OpenWindow: the launch's choices, else the variables', read now
// (each one not understood is told then, once a window is opened).
backend::Launch LaunchForWindow();
// The desktop the program was started on, as its environment names it; read at the first call.
const backend::Desktop& LaunchDesktop();

// The window or full screen chosen last time ([display] window= in the game's settings file), for
// a start whose command line and PLOMEK_WINDOWED say nothing; and the choice a player makes (the
// backend's Windowed event), kept for next time (window_choice.cpp).
void ApplySavedWindowChoice(DisplayOptions& display);
void RememberWindowed(bool windowed);
// Set once by main, read by the core at the first sound.
SoundOptions& LaunchSoundOptions();


// The layer's variables as the player set them. A value that is not understood is named in one
// line on `err` and taken as unset: a typing slip is told, never silently taken for something else.
// On: "1"; off: "0", empty or unset.
bool EnvSwitch(const char* name, std::FILE* err = stderr);
// The place of the value among `choices`; nothing when unset or empty.
std::optional<size_t> EnvChoice(const char* name, std::initializer_list<const char*> choices,
                                std::FILE* err = stderr);
// A wall-clock time in nanoseconds since 1970, as `date +%s%N` gives it, no later than `now`.
std::optional<int64_t> EnvNanoseconds(const char* name, int64_t now, std::FILE* err = stderr);

}  // namespace plat

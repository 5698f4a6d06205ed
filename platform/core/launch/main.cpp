// The program's entry on this platform: hands over to the game's WinMain, as Windows would.
#include <windows.h>

#include "core/backend.h"
#include "core/launch/options.h"

#include <csignal>
#include <span>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    // The game must never die of its own diagnostics: once nobody reads standard error any more
    // (a closed log pipe, `plomek 2>&1 | head -1`), a line written there is dropped, not fatal.
    std::signal(SIGPIPE, SIG_IGN);
    // The layer's own options first (--help, --windowed, ...); the game gets the rest of the line.
    plat::Options options = plat::ParseOptions(std::span<const char* const>(argv, static_cast<size_t>(argc)));
    if (const auto exitCode = plat::AnswerOptions(options, stdout, stderr)) return *exitCode;
    plat::ApplySavedWindowChoice(options.display);
    plat::LaunchDisplayOptions() = options.display;
    plat::LaunchSoundOptions() = options.sound;
    std::string commandLine = std::move(options.commandLine);
    const int code = WinMain(GetModuleHandleA(NULL), NULL, commandLine.data(), SW_SHOWDEFAULT);
    plat::backend::Shutdown();
    return code;
}

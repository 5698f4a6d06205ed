/*
 * Turns the command line and the environment into the choices the program starts with.
 * ParseOptions sorts the arguments into the layer's own options and a line for the game, and
 * AnswerOptions prints what ends the program early and gives its exit code. Otherwise main stores
 * the display and sound choices in the two Launch...Options objects before it calls WinMain.
 * LaunchForWindow then joins the display choices with the environment variables, so it has to run
 * after that store. A variable that is not understood is reported and otherwise treated as unset.
 */
#include "core/launch/options.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>

#ifndef PLOMEK_VERSION
// It has to be a string literal, since the --version text is made by joining it to its neighbours
// at compile time.
#define PLOMEK_VERSION "0"
#endif

namespace plat {
namespace {

constexpr char kUsage[] =
    "Usage: plomek [OPTION]...\n"
    "A falling-block puzzle the other way up: pieces rise in a well 10 wide and 16 tall.\n"
    "\n"
    "  --windowed     start in a window (as PLOMEK_WINDOWED=1 does)\n"
    "  --fullscreen   start full screen, even with PLOMEK_WINDOWED=1\n"
    "  --no-vsync     show frames without waiting for the display (as PLOMEK_NO_VSYNC=1 does)\n"
    "  --mute         play no sound this time, whatever M says (as PLOMEK_MUTE=1 does)\n"
    "  --replay FILE  watch a replay (P pauses, Right and Left change the speed, Esc stops)\n"
    "  --verify FILE  play a replay through with no window and say what it came to\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Keys: Left/Right move, Up pushes the piece up, Space and A turn it, R starts a new game,\n"
    "Esc quits, P or Pause pauses, J/K slow down/speed up the key repeat, M turns the sound\n"
    "off and on, Alt+Enter full screen or window. F1 or H shows the keys as they are set now;\n"
    "V watches this game again (on its end picture or paused), B the best game (on an end picture).\n"
    "A gamepad plays too: d-pad or left stick, A and B turn, Start is R, Back is Esc, Y pauses.\n"
    "\n"
    "The game reads back.bmp, block.bmp, gameover.bmp and clear.bmp from the folder it starts in;\n"
    "the installed plomek starts among its own. It keeps its best scores in\n"
    "$XDG_DATA_HOME/plomek/scores, the replays of the last game and of each best score in\n"
    "$XDG_DATA_HOME/plomek/replays/, and its settings in $XDG_CONFIG_HOME/plomek/settings.ini\n"
    "(~/.local/share and ~/.config by default). More in plomek(6).\n";

// Adds no quotes, so a word with a space in it looks like two words in the finished line.
void Append(std::string& line, std::string_view word)
{
    if (!line.empty()) line += ' ';
    line += word;
}

}  // namespace

// For example, --windowed --replay a.rep x sets display.windowed to true and leaves the game the
// line --replay "a.rep" x.
Options ParseOptions(std::span<const char* const> argv)
{
    Options o;
    bool optionsEnd = false;
    // Starts at 1 because argv[0] is the program's name; with an empty argv the loop does not run
    // at all.
    for (size_t i = 1; i < argv.size(); ++i) {
        if (!argv[i]) continue;
        const std::string_view a = argv[i];
        // Words, a lone "-" and everything after "--" belong to the game.
        if (optionsEnd || a.size() < 2 || a[0] != '-') {
            Append(o.commandLine, a);
            continue;
        }
        if (a == "--") {
            // The "--" itself is dropped; the game does not see it.
            optionsEnd = true;
        } else if (a == "--windowed") {
            o.display.windowed = true;
        } else if (a == "--fullscreen") {
            // Writes the same value as --windowed, so the last of the two wins. An explicit false
            // also differs from unset, which LaunchForWindow relies on.
            o.display.windowed = false;
        } else if (a == "--no-vsync") {
            o.display.noVsync = true;
        } else if (a == "--mute") {
            o.sound.mute = true;
        } else if (a == "--replay" || a == "--verify") {
            // The game's own: it reads its command line as Windows hands it over, the file in quotes.
            const bool named = i + 1 < argv.size() && argv[i + 1] && *argv[i + 1] &&
                               std::string_view(argv[i + 1]).find('"') == std::string_view::npos;
            // A quote inside the name would end the quoted part of the game's line early, so such
            // a name counts as missing. A leading dash is no obstacle: --replay --mute takes
            // "--mute" as the file.
            if (!named) {
                o.action = Options::Action::NoFile;
                o.unknown = a;
                return o;
            }
            Append(o.commandLine, a);
            o.commandLine += " \"";
            // Stepping i here uses up the file name, so the loop does not read it again as a word
            // or an option.
            o.commandLine += argv[++i];
            o.commandLine += '"';
        } else {
            // The first that ends the program decides; nothing after it is looked at.
            if (a == "--help" || a == "-h") {
                o.action = Options::Action::Help;
            } else if (a == "--version") {
                o.action = Options::Action::Version;
            } else {
                o.action = Options::Action::Unknown;
                o.unknown = a;
            }
            return o;
        }
    }
    return o;
}

// Nothing returned means play on; a number is the exit code: 0 for text that was written, 1 when
// writing it failed, 2 for a command line that cannot be used.
std::optional<int> AnswerOptions(const Options& options, std::FILE* out, std::FILE* err)
{
    switch (options.action) {
    case Options::Action::Run:
        return std::nullopt;
    case Options::Action::Help:
        std::fputs(kUsage, out);
        // The text may still sit in the stream's buffer, so a full disk or a closed pipe can show
        // up only at the flush.
        return std::fflush(out) == 0 ? 0 : 1;
    case Options::Action::Version:
        std::fputs("plomek " PLOMEK_VERSION "\n", out);
        return std::fflush(out) == 0 ? 0 : 1;
    case Options::Action::Unknown:
        std::fprintf(err, "plomek: unknown option '%s'; 'plomek --help' lists the options\n",
                     Printable(options.unknown).c_str());
        return 2;
    case Options::Action::NoFile:
        std::fprintf(err, "plomek: %s needs the name of a replay file (one without '\"' in it)\n",
                     Printable(options.unknown).c_str());
        return 2;
    }
    return 2;
}

DisplayOptions& LaunchDisplayOptions()
{
    // Made at the first call and shared from then on: the reference lets main assign the object
    // that LaunchForWindow reads later.
    static DisplayOptions options;
    return options;
}

SoundOptions& LaunchSoundOptions()
{
    static SoundOptions options;
    return options;
}

backend::Launch LaunchForWindow()
{
    const DisplayOptions& display = LaunchDisplayOptions();
    backend::Launch launch;
    // The variable is read, and told when not understood, even where the command line wins.
    const bool windowedByVariable = EnvSwitch("PLOMEK_WINDOWED");
    // --fullscreen with PLOMEK_WINDOWED=1 gives false, as value_or falls back to the variable only
    // when no choice is set.
    launch.windowed = display.windowed.value_or(windowedByVariable);
    // The answer is a position in this list, 0 for surface and 1 for gpu, so the list and the test
    // below must change together. With no answer, the renderer stays as Launch sets it.
    if (const auto asked = EnvChoice("PLOMEK_RENDERER", {"surface", "gpu"}))
        launch.renderer = *asked == 0 ? backend::Launch::Renderer::Surface : backend::Launch::Renderer::Gpu;
    // Either one turns vsync off and neither can turn it back on. With --no-vsync given, the
    // variable is not even read.
    launch.vsync = !(display.noVsync || EnvSwitch("PLOMEK_NO_VSYNC"));
    // For measurements: the wall-clock time at which the program was started.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    launch.startNs = EnvNanoseconds("PLOMEK_T0_NS", now);
    launch.desktop = LaunchDesktop();
    return launch;
}

const backend::Desktop& LaunchDesktop()
{
    // The environment is read once, at the first call; changes made to it later are not seen.
    static const backend::Desktop desktop = [] {
        auto value = [](const char* name) {
            const char* v = std::getenv(name);
            // Building a std::string from a null pointer is undefined, so an unset variable
            // becomes an empty string.
            return std::string(v ? v : "");
        };
        backend::Desktop d;
        // Assigned only when the variable exists, even if it is empty; the three below do not tell
        // unset from empty.
        if (const char* driver = std::getenv("SDL_VIDEODRIVER")) d.videoDriver = driver;
        d.x11Display = value("DISPLAY");
        d.waylandDisplay = value("WAYLAND_DISPLAY");
        d.runtimeDir = value("XDG_RUNTIME_DIR");
        return d;
    }();
    return desktop;
}

namespace {

void NotUnderstood(std::FILE* err, const char* name, std::string_view value, const char* wanted)
{
    std::fprintf(err, "plomek: %s=%s is not understood (%s); going on without it\n", name,
                 Printable(value).c_str(), wanted);
}

}  // namespace

bool EnvSwitch(const char* name, std::FILE* err)
{
    const char* v = std::getenv(name);
    // An empty variable counts as unset and brings no message.
    if (!v || !*v) return false;
    const std::string_view value = v;
    if (value == "1") return true;
    // "0" is a valid answer and stays quiet; "yes" is reported and also gives false.
    if (value != "0") NotUnderstood(err, name, value, "1 or 0");
    return false;
}

std::optional<size_t> EnvChoice(const char* name, std::initializer_list<const char*> choices, std::FILE* err)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    std::string wanted;
    size_t i = 0;
    for (const char* choice : choices) {
        if (std::string_view(v) == choice) return i;
        // The list for the message grows while the search goes on: two choices read "a or b",
        // three read "a, b or c". It is complete only when nothing matched, which is when it is
        // needed.
        if (i > 0) wanted += i + 1 == choices.size() ? " or " : ", ";
        wanted += choice;
        ++i;
    }
    NotUnderstood(err, name, v, wanted.c_str());
    return std::nullopt;
}

std::optional<int64_t> EnvNanoseconds(const char* name, int64_t now, std::FILE* err)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    const std::string_view value = v;
    int64_t ns = 0;
    // Digits only: no sign, no spaces, nothing after them, and no more than a 64-bit count holds.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ns);
    // from_chars would accept a leading minus, hence the test of the first character; front() is
    // valid because empty values have returned above. "12x" stops short of the end, and a number
    // too large for 64 bits sets ec.
    if (value.front() < '0' || value.front() > '9' || ec != std::errc{} || end != value.data() + value.size() ||
        ns > now) {
        NotUnderstood(err, name, value, "nanoseconds since 1970 up to now, as date +%s%N gives");
        return std::nullopt;
    }
    return ns;
}

}  // namespace plat

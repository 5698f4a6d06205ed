// The window or full screen the player chose last, kept among the game's own settings.
#include <windows.h>
#include <shlobj.h>

#include "core/launch/options.h"
#include "core/win32/files.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace plat {
namespace {

// The game's settings file in the config folder; the layer keeps its one choice in [display].
constexpr std::string_view kSettingsFile = "plomek/settings.ini";

std::string SettingsFile()
{
    const std::string folder = UserFolder(CSIDL_APPDATA);
    return folder.empty() ? std::string{} : folder + "/" + std::string(kSettingsFile);
}

}  // namespace

void ApplySavedWindowChoice(DisplayOptions& display)
{
    // The variable wins when it says 1 or 0; anything else it says is told, and counts as unset.
    const char* env = std::getenv("PLOMEK_WINDOWED");
    if (display.windowed || (env && (std::string_view(env) == "0" || std::string_view(env) == "1"))) return;
    std::string value;
    // Anything but 0 or 1 is the game's to report; here it counts as nothing said.
    if (ReadProfileValue(SettingsFile(), "display", "window", value) && (value == "0" || value == "1"))
        display.windowed = value == "1";
}

void RememberWindowed(bool windowed)
{
    const std::string file = SettingsFile();
    if (file.empty()) return;
    const char* value = windowed ? "1" : "0";
    if (MakeFolders(file.substr(0, file.rfind('/'))) && WritePrivateProfileStringA("display", "window", value, file.c_str()))
        return;
    const std::string line = "settings: " + file + " cannot be written; not kept: window=" + value + " in [display]\n";
    OutputDebugStringA(line.c_str());
}

}  // namespace plat

// The program's entry on this platform: hands over to the game's WinMain, as Windows would.
#include <windows.h>

#include "core/backend.h"

#include <string>

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    const int code = WinMain(GetModuleHandleA(NULL), NULL, commandLine.data(), SW_SHOWDEFAULT);
    plat::backend::Shutdown();
    return code;
}

// plomek_mkart <outdir> [mock-up.bmp]: draws the game's four pictures and makes its sounds into
// <outdir>, and on request a mock-up of a playing frame for the gallery. plomek_mkart --icons
// <outdir>: the desktop's icons; --web-icons <outdir>: the web page's.
#include "art.h"
#include "sound.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

// The desktop's icons, plomek-<size>.png, one for each size the menus ask for.
int WriteIcons(const std::string& dir)
{
    // The first file that cannot be written ends the run with 1; icons already written stay on
    // disk.
    for (const int size : mkart::kIconSizes) {
        const std::string path = dir + "/plomek-" + std::to_string(size) + ".png";
        if (!mkart::WriteFile(path, mkart::EncodePng(mkart::DrawIcon(size)))) {
            std::fprintf(stderr, "plomek_mkart: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// The web page's icons: icon-<size>.png and icon-maskable.png, as its manifest names them.
int WriteWebIcons(const std::string& dir)
{
    struct Icon {
        std::string  name;
        mkart::Image image;
    };
    // Every image is drawn before the first is written, so one loop can name, encode and write the
    // sized and the maskable icons alike.
    std::vector<Icon> icons;
    for (const int size : mkart::kWebIconSizes)
        icons.push_back({"icon-" + std::to_string(size) + ".png", mkart::DrawIcon(size)});
    icons.push_back({"icon-maskable.png", mkart::DrawMaskableIcon(512)});
    for (const Icon& icon : icons) {
        const std::string path = dir + "/" + icon.name;
        if (!mkart::WriteFile(path, mkart::EncodePng(icon.image))) {
            std::fprintf(stderr, "plomek_mkart: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// Returns 0 when all was written, 1 when a file could not be written or a standard exception was
// caught below, and 2 for a wrong number of arguments. The icon modes pass their own result on as
// the exit code.
int main(int argc, char** argv)
{
    // Both switches must be tested before the ordinary case, because argc 3 fits that too:
    // "--icons" would be taken for the output directory and the directory for the mock-up's path.
    if (argc == 3 && std::string(argv[1]) == "--icons") return WriteIcons(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--web-icons") return WriteWebIcons(argv[2]);
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s <outdir> [mock-up.bmp]\n       %s --icons <outdir>\n       %s --web-icons <outdir>\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    try {
        // BuildPalette fills colours as well as returning the palette, so it has to run before any
        // Draw call that reads them. The canvases hold indices into this palette, which is why
        // each EncodeBmp below gets the same one.
        mkart::Colours colours;
        const mkart::Palette palette = mkart::BuildPalette(colours);
        const std::string dir = argv[1];
        struct Picture {
            const char*   name;
            mkart::Canvas canvas;
        };
        // All four are drawn before the first is written, so an exception while drawing leaves
        // none of these files behind.
        const Picture pictures[] = {
            {"back.bmp", mkart::DrawBack(colours)},
            {"block.bmp", mkart::DrawBlock(colours)},
            {"gameover.bmp", mkart::DrawGameOver(colours)},
            {"clear.bmp", mkart::DrawClear(colours)},
        };
        for (const Picture& p : pictures) {
            const std::string path = dir + "/" + p.name;
            if (!mkart::WriteFile(path, mkart::EncodeBmp(p.canvas, palette))) {
                std::fprintf(stderr, "plomek_mkart: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        if (!mkart::WriteFile(dir + "/plomek.ico", mkart::EncodeIcon())) {
            std::fprintf(stderr, "plomek_mkart: cannot write %s/plomek.ico\n", dir.c_str());
            return 1;
        }
        for (const mkart::Sound& s : mkart::MakeSounds()) {
            const std::string path = dir + "/" + s.name;
            if (!mkart::WriteFile(path, mkart::EncodeWav(s.samples, mkart::kSoundRate))) {
                std::fprintf(stderr, "plomek_mkart: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        // The mock-up's path is used as given, not joined to the output directory. The argc test
        // comes first, so argv[2] is read and the frame drawn only when that argument exists.
        if (argc == 3 && !mkart::WriteFile(argv[2], mkart::EncodeBmp(mkart::DrawMockFrame(colours), palette))) {
            std::fprintf(stderr, "plomek_mkart: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plomek_mkart: %s\n", e.what());
        return 1;
    }
    return 0;
}

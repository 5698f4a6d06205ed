// Pictures and sounds cost nothing to download: 16 files, some 200 kB gzipped, are a few tens of ms
// of integer arithmetic here. That runs in a worker of the page's own (page/index.html) while the
// program is still on its way, so that the first frame does not wait for it; this file is all that
// worker's program.
#include "web/sounds.h"

#include "art.h"
#include "core/codecs/bytes.h"
#include "sound.h"

#include <string_view>

namespace plat::web {

namespace {

void AppendFile(std::vector<uint8_t>& pack, std::string_view name, const std::vector<uint8_t>& bytes)
{
    pack.push_back(static_cast<uint8_t>(name.size()));
    pack.insert(pack.end(), name.begin(), name.end());
    AppendLe32(pack, static_cast<uint32_t>(bytes.size()));
    pack.insert(pack.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> PackPictures()
{
    mkart::Colours colours;
    const mkart::Palette palette = mkart::BuildPalette(colours);
    std::vector<uint8_t> pack;
    AppendFile(pack, "back.bmp", mkart::EncodeBmp(mkart::DrawBack(colours), palette));
    AppendFile(pack, "block.bmp", mkart::EncodeBmp(mkart::DrawBlock(colours), palette));
    AppendFile(pack, "gameover.bmp", mkart::EncodeBmp(mkart::DrawGameOver(colours), palette));
    AppendFile(pack, "clear.bmp", mkart::EncodeBmp(mkart::DrawClear(colours), palette));
    return pack;
}

std::vector<uint8_t> PackSounds()
{
    std::vector<uint8_t> pack;
    for (const mkart::Sound& s : mkart::MakeSounds())
        AppendFile(pack, s.name, mkart::EncodeWav(s.samples, mkart::kSoundRate));
    return pack;
}

}  // namespace plat::web

// What the worker calls: the pack made once, pictures first, where it lies and how long it is.
extern "C" {

namespace {
std::vector<uint8_t> g_pack;
}

const uint8_t* plomek_art_make()
{
    g_pack = plat::web::PackPictures();
    const std::vector<uint8_t> sounds = plat::web::PackSounds();
    g_pack.insert(g_pack.end(), sounds.begin(), sounds.end());
    return g_pack.data();
}

uint32_t plomek_art_size()
{
    return static_cast<uint32_t>(g_pack.size());
}

}  // extern "C"

// Sounds cost nothing to download: 12 files, some 175 kB gzipped, are 40 ms of integer arithmetic
// here. That runs in a worker of the page's own (page/index.html) while the program is still on its
// way, so that the first frame does not wait for it; this file is all that worker's program.
#include "web/sounds.h"

#include "core/codecs/bytes.h"
#include "sound.h"

namespace plat::web {

std::vector<uint8_t> PackSounds()
{
    std::vector<uint8_t> pack;
    for (const mkart::Sound& s : mkart::MakeSounds()) {
        const std::vector<uint8_t> wav = mkart::EncodeWav(s.samples, mkart::kSoundRate);
        pack.push_back(static_cast<uint8_t>(s.name.size()));
        pack.insert(pack.end(), s.name.begin(), s.name.end());
        AppendLe32(pack, static_cast<uint32_t>(wav.size()));
        pack.insert(pack.end(), wav.begin(), wav.end());
    }
    return pack;
}

}  // namespace plat::web

// What the worker calls: the pack made once, where it lies and how long it is.
extern "C" {

namespace {
std::vector<uint8_t> g_pack;
}

const uint8_t* plomek_sounds_make()
{
    g_pack = plat::web::PackSounds();
    return g_pack.data();
}

uint32_t plomek_sounds_size()
{
    return static_cast<uint32_t>(g_pack.size());
}

}  // extern "C"

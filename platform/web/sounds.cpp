// Sounds cost nothing to download: 12 files, some 175 kB gzipped, are a few milliseconds of
// integer arithmetic here.
#include "web/sounds.h"

#include "sound.h"

#include <cstdio>
#include <vector>

namespace plat::web {

bool WriteSoundFiles(const std::string& folder)
{
    bool whole = true;
    for (const mkart::Sound& s : mkart::MakeSounds()) {
        const std::vector<uint8_t> wav = mkart::EncodeWav(s.samples, mkart::kSoundRate);
        const std::string path = folder.empty() ? s.name : folder + "/" + s.name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            whole = false;
            continue;
        }
        whole = std::fwrite(wav.data(), 1, wav.size(), f) == wav.size() && whole;
        whole = std::fclose(f) == 0 && whole;
    }
    return whole;
}

}  // namespace plat::web

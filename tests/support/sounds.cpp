/*
 * Ties the build's .wav files to what a test hears: they are copied into the test's folder, and
 * hashed once into a table that turns the headless backend's play records back into file names.
 */
#include "support/sounds.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "core/sound/sound.h"
#include "headless/headless.h"

namespace harness {
namespace {

const std::filesystem::path kDataDir = PLOMEK_DATA_DIR;

// Each effect's sample bytes by their hash, as the headless backend names what it played.
const std::map<uint64_t, std::string>& Names()
{
    // Filled on the first call and kept, so later lookups read no files.
    static const std::map<uint64_t, std::string> names = [] {
        std::map<uint64_t, std::string> m;
        for (const auto& entry : std::filesystem::directory_iterator(kDataDir)) {
            if (entry.path().extension() != ".wav") continue;
            const std::vector<uint8_t> bytes = support::ReadBytes(entry.path());
            const auto pcm = plat::ParseWave(bytes);
            EXPECT_TRUE(pcm.has_value()) << entry.path();
            // Files with identical samples share one key, and the last one listed gives the name.
            if (pcm) m[headless::SoundHash(pcm->bytes)] = entry.path().stem().string();
        }
        return m;
    }();
    return names;
}

}  // namespace

void CopySounds(const std::string& folder)
{
    int copied = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kDataDir)) {
        if (entry.path().extension() != ".wav") continue;
        // Throws if `folder` does not exist; a file of the same name there is replaced.
        std::filesystem::copy_file(entry.path(), std::filesystem::path(folder) / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
        ++copied;
    }
    EXPECT_GT(copied, 0) << "no sounds in " << kDataDir;
}

std::string SoundsPlayed(size_t from)
{
    std::string out;
    const auto& played = headless::Sounds();
    // With records move, turn and `from` 1 this gives "turn"; `from` at or past the end gives "".
    for (size_t i = from; i < played.size(); ++i) {
        if (!out.empty()) out += ' ';
        const auto found = Names().find(played[i].hash);
        out += found == Names().end() ? "?" : found->second;
    }
    return out;
}

}  // namespace harness

// PlaySoundA over the backend's one output. As on Windows, one sound plays at a time and a new one
// takes its place. The output is asked for at the first sound, so a program that plays none never
// opens a device; when there is none, or it fails, the program plays on in silence after one line
// for the debugger.
#include <windows.h>
#include <mmsystem.h>

#include "core/backend.h"
#include "core/win32/kernel.h"
#include "core/launch/options.h"
#include "core/sound/sound.h"
#include "core/testing/testing.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace plat {
namespace {

// Far more than any effect; a RIFF size beyond it is taken for garbage, not read.
constexpr size_t kMaxWaveBytes = size_t{16} << 20;

enum class Output { NotAsked, Asked, Failed };

struct SoundState {
    Output output = Output::NotAsked;
    std::optional<bool> muted;  // decided at the first sound
    // Files named by SND_FILENAME, read at their first play; empty for one that cannot be read.
    std::map<std::string, std::vector<uint8_t>, std::less<>> files;
};

SoundState g_sound;

uint32_t Le(std::span<const uint8_t> b, size_t at, size_t bytes)
{
    uint32_t v = 0;
    for (size_t i = bytes; i-- > 0;) v = v << 8 | b[at + i];
    return v;
}

bool Has(std::span<const uint8_t> b, size_t at, size_t count)
{
    return at <= b.size() && count <= b.size() - at;
}

bool Muted()
{
    if (!g_sound.muted) {
        g_sound.muted = LaunchSoundOptions().mute || EnvSwitch("PLOMEK_MUTE");
    }
    return *g_sound.muted;
}

void GiveUp(std::string_view why)
{
    g_sound.output = Output::Failed;
    std::string line = "no sound: ";
    line += why;
    line += '\n';
    OutputDebugStringA(line.c_str());
}

std::span<const uint8_t> ReadWaveFile(const char* path)
{
    auto found = g_sound.files.find(std::string_view(path));
    if (found != g_sound.files.end()) return found->second;
    std::vector<uint8_t> bytes;
    if (const int fd = OpenRegularFile(path); fd >= 0) {
        uint8_t chunk[4096];
        ssize_t n = 0;
        while (bytes.size() <= kMaxWaveBytes && (n = ::read(fd, chunk, sizeof chunk)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < 0 || bytes.size() > kMaxWaveBytes) bytes.clear();
        ::close(fd);
    }
    return g_sound.files.emplace(path, std::move(bytes)).first->second;
}

// A WAV file in memory carries its own length in its RIFF header, as SND_MEMORY relies on.
std::span<const uint8_t> WaveInMemory(const void* p)
{
    const auto* bytes = static_cast<const uint8_t*>(p);
    const std::span<const uint8_t> header(bytes, 8);
    if (std::memcmp(bytes, "RIFF", 4) != 0) return {};
    const size_t size = size_t{8} + Le(header, 4, 4);
    if (size > kMaxWaveBytes) return {};
    return {bytes, size};
}

}  // namespace

void ResetSoundState()
{
    g_sound = SoundState{};
}

std::optional<backend::Pcm> ParseWave(std::span<const uint8_t> file)
{
    if (!Has(file, 0, 12) || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    std::optional<backend::Pcm> format;
    // Chunks follow one another, each padded to an even length; the format comes before the data.
    for (size_t at = 12; Has(file, at, 8);) {
        const size_t size = Le(file, at + 4, 4);
        const size_t body = at + 8;
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || !Has(file, body, 16)) return std::nullopt;
            backend::Pcm pcm;
            const uint32_t tag = Le(file, body, 2);
            pcm.channels = static_cast<int>(Le(file, body + 2, 2));
            const uint32_t rate = Le(file, body + 4, 4);
            const uint32_t blockAlign = Le(file, body + 12, 2);
            pcm.bits = static_cast<int>(Le(file, body + 14, 2));
            if (tag != 1 || (pcm.channels != 1 && pcm.channels != 2) || (pcm.bits != 8 && pcm.bits != 16) ||
                rate < 8000 || rate > 48000 || blockAlign != static_cast<uint32_t>(pcm.channels * pcm.bits / 8))
                return std::nullopt;
            pcm.rate = static_cast<int>(rate);
            format = pcm;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
            if (!format) return std::nullopt;
            const size_t held = std::min(size, file.size() - body);
            const size_t frameBytes = static_cast<size_t>(format->channels * format->bits / 8);
            format->bytes = file.subspan(body, held - held % frameBytes);
            return format;
        }
        if (size > file.size() - body) break;
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace plat

using namespace plat;

BOOL WINAPI PlaySoundA(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound)
{
    (void)hmod;
    if (auto f = InjectedFault("PlaySoundA")) return static_cast<BOOL>(*f);
    if (!pszSound) {
        if (g_sound.output == Output::Asked) backend::StopPcm();
        return TRUE;
    }
    constexpr DWORD kKnown = SND_ASYNC | SND_NODEFAULT | SND_MEMORY | SND_FILENAME;
    if ((fdwSound & ~kKnown) != 0 || ((fdwSound & SND_MEMORY) != 0) == ((fdwSound & SND_FILENAME) != 0))
        return FALSE;

    const std::span<const uint8_t> file = (fdwSound & SND_MEMORY) ? WaveInMemory(pszSound) : ReadWaveFile(pszSound);
    const std::optional<backend::Pcm> pcm = ParseWave(file);
    if (!pcm) return FALSE;  // there is no default sound to fall back on, SND_NODEFAULT or not
    if (Muted()) return TRUE;

    if (g_sound.output == Output::NotAsked) {
        if (InjectedFault("waveOutOpen")) {
            GiveUp("the sound output could not be opened");
            return FALSE;
        }
        backend::OpenAudio();
        g_sound.output = Output::Asked;
    }
    if (g_sound.output == Output::Failed) return FALSE;

    std::string whyNot;
    if (InjectedFault("waveOutWrite")) {
        GiveUp("the sound output stopped taking sound");
        return FALSE;
    }
    if (!backend::PlayPcm(*pcm, whyNot)) {
        GiveUp(whyNot);
        return FALSE;
    }
    if ((fdwSound & SND_ASYNC) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pcm->Frames() * 1000 / static_cast<size_t>(pcm->rate)));
    return TRUE;
}

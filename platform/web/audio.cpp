// The web backend's sound: each sound goes to the page's Web Audio (audio.js) as 16-bit mono.
// A browser starts sound only after a key or a touch; until then the page drops what it is given.
#include "core/backend.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>
#include <array>
#include <cstdint>

// clang-format off
EM_JS(int, plomek_audio_available, (), { return PlomekAudio.available() ? 1 : 0; });
EM_JS(void, plomek_audio_play, (const int16_t* samples, int frames, int rate, int fadeMs), {
    PlomekAudio.play(samples, frames, rate, fadeMs);
});
EM_JS(void, plomek_audio_stop, (int fadeMs), { PlomekAudio.stop(fadeMs); });
// clang-format on

namespace plat::backend {
namespace {

// The page copies the samples at once, so one buffer does for every sound; a longer one is cut.
std::array<int16_t, Pcm::kMaxFrames> g_samples;

}  // namespace

void OpenAudio() {}

bool PlayPcm(const Pcm& pcm, std::string& whyNot)
{
    if (!plomek_audio_available()) {
        whyNot = "this browser has no Web Audio";
        return false;
    }
    const size_t frames = std::min(pcm.Frames(), g_samples.size());
    for (size_t i = 0; i < frames; ++i) g_samples[i] = static_cast<int16_t>(pcm.Frame(i));
    plomek_audio_play(g_samples.data(), static_cast<int>(frames), pcm.rate, Pcm::kFadeMs);
    return true;
}

void StopPcm()
{
    plomek_audio_stop(Pcm::kFadeMs);
}

}  // namespace plat::backend

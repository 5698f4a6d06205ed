// Pads found the way Linux shows them: names in /dev/input and the kernel's capability bits, with
// an inotify watch for what comes later. SDL, once started, finds the pads itself.
#include "sdl/pad_watch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <string_view>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace plat::sdl {
namespace {

namespace fs = std::filesystem;

bool IsNumbered(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return name.substr(prefix.size()).find_first_not_of("0123456789") == std::string_view::npos;
}

// Button numbers only joysticks, gamepads, wheels and the like have.
struct Span {
    int first, last;
};
constexpr Span kPadButtons[] = {{BTN_JOYSTICK, BTN_DIGI - 1}, {BTN_TRIGGER_HAPPY, BTN_TRIGGER_HAPPY40}};

// The kernel writes a bit map as words in hex, the highest first, each as wide as its long.
bool HasPadButtons(std::span<const uint64_t> words, int wordBits)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const int base = static_cast<int>(words.size() - 1 - i) * wordBits;
        for (const Span& s : kPadButtons)
            for (int bit = std::max(s.first, base); bit <= s.last && bit < base + wordBits; ++bit)
                if ((words[i] >> (bit - base)) & 1) return true;
    }
    return false;
}

bool HasPadButtons(std::string_view text)
{
    // KEY_MAX bits come to 24 words of 32 at the most: anything longer is not the kernel's.
    std::array<uint64_t, 32> words;
    size_t count = 0;
    bool wide = false;
    for (size_t at = text.find_first_not_of(" \n"); at != std::string_view::npos;
         at = text.find_first_not_of(" \n", at)) {
        const size_t end = std::min(text.find_first_of(" \n", at), text.size());
        const std::string_view word = text.substr(at, end - at);
        if (count == words.size() || word.size() > 16) return false;
        const auto [stop, error] = std::from_chars(word.data(), word.data() + word.size(), words[count], 16);
        if (error != std::errc() || stop != word.data() + word.size()) return false;
        wide = wide || word.size() > 8;
        ++count;
        at = end;
    }
    const std::span<const uint64_t> all(words.data(), count);
    // A 64-bit program runs on a 64-bit kernel; a 32-bit one may run on either, and both readings
    // are tried rather than miss a pad.
    if (wide || sizeof(long) == 8) return HasPadButtons(all, 64);
    return HasPadButtons(all, 32) || HasPadButtons(all, 64);
}

// The small file at `path` into `text`; false if it cannot be read or is longer than a bit map.
bool ReadSmall(const fs::path& path, std::array<char, 512>& buffer, std::string_view& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    if (n < 0 || static_cast<size_t>(n) == buffer.size()) return false;
    text = std::string_view(buffer.data(), static_cast<size_t>(n));
    return true;
}

template <typename Each>
bool AnyEntry(const fs::path& folder, Each each)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error))
        if (each(it->path().filename().native())) return true;
    return false;
}

}  // namespace

bool PadMayBeThere(const InputPlaces& places)
{
    const fs::path devices = places.devices;
    // joydev makes a js node for every joystick-like device, where it is loaded.
    if (AnyEntry(devices, [](std::string_view name) { return IsNumbered(name, "js"); })) return true;
    // udev's names for the same, where it runs (USB pads mostly: Bluetooth ones get no link).
    if (AnyEntry(devices / "by-id", [](std::string_view name) { return name.ends_with("-joystick"); })) return true;
    // Always there: the kernel's own list of each device's buttons.
    const fs::path classes = places.classes;
    std::array<char, 512> buffer;
    return AnyEntry(classes, [&](std::string_view name) {
        std::string_view text;
        return IsNumbered(name, "input") && ReadSmall(classes / name / "capabilities" / "key", buffer, text) &&
               HasPadButtons(text);
    });
}

namespace {

constexpr uint32_t kCame = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

}  // namespace

bool PadWatch::Start(const InputPlaces& places)
{
    Stop();
    m_places = places;
    m_leaf = fs::path(m_places.devices).filename();
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) return false;
    if (!WatchFolders()) {
        Stop();
        return false;
    }
    return true;
}

void PadWatch::Stop()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = m_devices = m_parent = -1;
}

bool PadWatch::WatchFolders()
{
    m_devices = inotify_add_watch(m_fd, m_places.devices.c_str(), kCame);
    if (m_devices < 0) {
        // Where no input device was ever there (a container, a remote session) the folder is
        // made with the first one.
        if (errno != ENOENT) return false;
        if (m_parent < 0) {
            const fs::path parent = fs::path(m_places.devices).parent_path();
            m_parent = inotify_add_watch(m_fd, parent.c_str(), kCame);
            if (m_parent < 0) return false;
        }
        // It may have come between the two.
        m_devices = inotify_add_watch(m_fd, m_places.devices.c_str(), kCame);
    }
    if (m_devices >= 0 && m_parent >= 0) {
        inotify_rm_watch(m_fd, m_parent);
        m_parent = -1;
    }
    return true;
}

bool PadWatch::PadCame()
{
    if (m_fd < 0) return false;
    bool came = false, again = false;
    alignas(inotify_event) std::array<char, 4096> buffer;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
        if (n <= 0) break;  // nothing more (EAGAIN), or asked again next time
        size_t at = 0;
        while (at + sizeof(inotify_event) <= static_cast<size_t>(n)) {
            inotify_event e;
            std::memcpy(&e, buffer.data() + at, sizeof e);
            const char* name = buffer.data() + at + sizeof e;
            at += sizeof e + e.len;
            if (at > static_cast<size_t>(n)) break;
            if (e.mask & IN_Q_OVERFLOW) came = true;  // too much came to tell what
            else if (e.wd == m_devices && (e.mask & IN_IGNORED)) m_devices = -1, again = true;  // the folder went
            else if (e.wd == m_devices) came = true;
            else if (e.wd == m_parent && std::string_view(name, strnlen(name, e.len)) == m_leaf) came = again = true;
        }
    }
    // Watched again where it comes back (not at every other name made beside it); where it can
    // no longer be watched, a pad may be there.
    if (m_devices < 0 && again && !WatchFolders()) {
        Stop();
        return true;
    }
    return came && PadMayBeThere(m_places);
}

}  // namespace plat::sdl

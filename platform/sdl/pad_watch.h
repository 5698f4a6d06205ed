// Whether a pad may be plugged in, as Linux itself shows it, and a watch for one coming. SDL's
// pads start udev, hidapi and a look at every joystick in each event pump; most players have no
// pad, so they are started only when one may be there.
#pragma once

#include <string>

namespace plat::sdl {

// Where Linux shows its input devices; a test points them at folders of its own.
struct InputPlaces {
    std::string devices = "/dev/input";       // the nodes: js*, event*, by-id/
    std::string classes = "/sys/class/input"; // the kernel's view: input*/capabilities/key
};

// A joystick node (js*), a link udev names as a joystick, or a device with a joystick's or a
// gamepad's buttons. Nothing is opened but the kernel's capability files.
bool PadMayBeThere(const InputPlaces& places);

// A watch on the devices' folder (or, while that is missing, on the folder it would come in),
// read without waiting. It owns its inotify descriptor.
class PadWatch {
public:
    PadWatch() = default;
    ~PadWatch() { Stop(); }
    PadWatch(const PadWatch&) = delete;
    PadWatch& operator=(const PadWatch&) = delete;

    // False where nothing can be watched (no inotify, neither folder there): only starting the
    // pads now keeps a pad from being missed.
    bool Start(const InputPlaces& places);
    void Stop();
    bool Watching() const { return m_fd >= 0; }
    int Descriptor() const { return m_fd; }  // readable when something came; -1 while not watching
    // Something came in the folder since last asked, and with it a pad may be there. One read()
    // that finds nothing, mostly.
    bool PadCame();

private:
    bool WatchFolders();

    InputPlaces m_places;
    std::string m_leaf;  // the devices' folder's own name, as its parent's events give it
    int m_fd = -1;
    int m_devices = -1;  // the watch on the devices' folder
    int m_parent = -1;   // the watch on its parent, while it is missing
};

}  // namespace plat::sdl

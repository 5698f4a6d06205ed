// SDL2 backend: not yet wired, the shape only.
#include "core/backend.h"

namespace plat::backend {

bool OpenWindow(std::string_view, std::string&) { return true; }
void CloseWindow() {}
void SetWindowIcon(std::span<const uint32_t>, int, int) {}
void ShowCursor(bool) {}
bool SetMode(int, int, std::string&) { return true; }
void RestoreMode() {}
void ScreenSize(int& width, int& height) { width = 640; height = 480; }
void Present(std::span<const uint8_t>, int, int, int, std::span<const PALETTEENTRY, 256>) {}
bool PollEvent(Event&) { return false; }
void WaitEvent() {}
uint32_t Ticks() { return 0; }
void ShowMessage(std::string_view, std::string_view) {}

}  // namespace plat::backend

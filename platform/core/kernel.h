// What the rest of the core asks of the kernel side (kernel.cpp).
#pragma once

namespace plat {

void ResetKernelState();  // every file _lopen handed out closed

}  // namespace plat

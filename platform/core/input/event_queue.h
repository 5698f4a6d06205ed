// The events a backend has heard and the layer has not yet taken: one bounded ring for every
// backend. It never loses a key's release or a close; when full, the oldest event that can go
// without changing what the game ends up knowing goes first.
#pragma once

#include "core/backend.h"

#include <array>
#include <cstddef>

namespace plat::backend {

class EventQueue {
public:
    // Room for every key's release, a close and a lost display at once, and as many again.
    static constexpr size_t kCapacity = 512;

    void Push(const Event& e);
    bool Pop(Event& e);
    bool Empty() const { return count_ == 0; }
    size_t Size() const { return count_; }
    void Clear() { head_ = count_ = 0; }

private:
    Event& At(size_t i) { return ring_[(head_ + i) % ring_.size()]; }
    void RemoveAt(size_t i);
    bool MakeRoom(const Event& incoming);

    std::array<Event, kCapacity> ring_{};
    size_t head_ = 0, count_ = 0;
};

}  // namespace plat::backend

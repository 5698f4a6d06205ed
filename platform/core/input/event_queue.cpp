// The backends' event ring; see event_queue.h.
#include "core/input/event_queue.h"

namespace plat::backend {
namespace {

bool IsActivation(const Event& e) { return e.kind == Event::Activate || e.kind == Event::Deactivate; }

bool Same(const Event& a, const Event& b) { return a.kind == b.kind && a.vk == b.vk; }

}  // namespace

void EventQueue::RemoveAt(size_t i)
{
    for (; i + 1 < count_; ++i) At(i) = At(i + 1);
    --count_;
}

// Makes one place free, or says the incoming event adds nothing to what is queued.
bool EventQueue::MakeRoom(const Event& incoming)
{
    // A key press is the one thing that may be lost: its release, queued or to come, still lets go.
    for (size_t i = 0; i < count_; ++i) {
        if (At(i).kind == Event::KeyDown) {
            RemoveAt(i);
            return true;
        }
    }
    // Only the last of several activation changes counts.
    const bool incomingActivation = IsActivation(incoming);
    for (size_t i = 0; i < count_; ++i) {
        if (!IsActivation(At(i))) continue;
        bool later = incomingActivation;
        for (size_t j = i + 1; j < count_ && !later; ++j) later = IsActivation(At(j));
        if (later) {
            RemoveAt(i);
            return true;
        }
    }
    // Left: releases, closes and lost displays, each at most once unless repeated; a repeat says
    // nothing new.
    if (incoming.kind == Event::KeyDown) return false;
    for (size_t i = 0; i < count_; ++i)
        if (Same(At(i), incoming)) return false;
    for (size_t i = 0; i < count_; ++i) {
        for (size_t j = i + 1; j < count_; ++j) {
            if (Same(At(i), At(j))) {
                RemoveAt(i);
                return true;
            }
        }
    }
    // Unreachable with virtual keys below 256; still never a write past the ring.
    RemoveAt(0);
    return true;
}

void EventQueue::Push(const Event& e)
{
    if (count_ == ring_.size() && !MakeRoom(e)) return;
    At(count_) = e;
    ++count_;
}

bool EventQueue::Pop(Event& e)
{
    if (count_ == 0) return false;
    e = ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return true;
}

}  // namespace plat::backend

// The backends' one event ring: bounded, in order, and never losing what would leave a key held or a
// close unheard.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/input/event_queue.h"

#include <array>
#include <memory>
#include <vector>

namespace {

using plat::backend::Event;
using plat::backend::EventQueue;

std::vector<Event> Drain(EventQueue& q)
{
    std::vector<Event> out;
    Event e;
    while (q.Pop(e)) out.push_back(e);
    return out;
}

TEST(EventQueue, EventsComeOutInTheOrderTheyWentIn)
{
    auto q = std::make_unique<EventQueue>();
    Event e;
    EXPECT_FALSE(q->Pop(e));
    // Round the ring several times.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 300; ++i) q->Push({i % 2 ? Event::KeyUp : Event::KeyDown, 1 + i % 200});
        for (int i = 0; i < 300; ++i) {
            ASSERT_TRUE(q->Pop(e));
            EXPECT_EQ(e.kind, i % 2 ? Event::KeyUp : Event::KeyDown);
            EXPECT_EQ(e.vk, 1 + i % 200);
        }
        EXPECT_TRUE(q->Empty());
    }
}

// A program that stops reading while keys keep coming (a held key repeats, a stall): whatever is
// dropped, every key ends up let go and the close still comes, in order with the releases.
TEST(EventQueue, AFloodNeverLosesAReleaseOrAClose)
{
    struct Case {
        const char* name;
        int presses;  // key-downs pushed before the releases
    };
    for (const Case c : {Case{"just full", int(EventQueue::kCapacity)}, Case{"far past full", 5000}}) {
        SCOPED_TRACE(c.name);
        auto q = std::make_unique<EventQueue>();
        q->Push({Event::Activate, 0});
        for (int i = 0; i < c.presses; ++i) q->Push({Event::KeyDown, 1 + i % 255});
        for (int vk = 1; vk < 256; ++vk) q->Push({Event::KeyUp, vk});
        q->Push({Event::Close, 0});
        for (int i = 0; i < 1000; ++i) q->Push({Event::KeyDown, VK_SPACE});  // after the close: may go
        EXPECT_LE(q->Size(), EventQueue::kCapacity);

        std::array<bool, 256> down{};
        bool closed = false, activated = false;
        for (const Event& e : Drain(*q)) {
            if (e.kind == Event::Activate) activated = true;
            if (e.kind == Event::KeyDown) down[static_cast<size_t>(e.vk)] = true;
            if (e.kind == Event::KeyUp) {
                EXPECT_FALSE(closed) << "a release after the close";
                down[static_cast<size_t>(e.vk)] = false;
            }
            if (e.kind == Event::Close) closed = true;
        }
        EXPECT_TRUE(closed);
        EXPECT_TRUE(activated) << "the one activation is what the game must know";
        for (int vk = 1; vk < 256; ++vk) {
            if (vk == VK_SPACE) continue;
            EXPECT_FALSE(down[static_cast<size_t>(vk)]) << "key " << vk << " left held";
        }
    }
}

TEST(EventQueue, FullOfReleasesItDropsRepeatsAndKeepsTheLastActivation)
{
    auto q = std::make_unique<EventQueue>();
    for (size_t i = 0; i < EventQueue::kCapacity; ++i) q->Push({Event::KeyUp, VK_LEFT});
    // Full: the new release adds nothing; the activation changes take the place of repeats.
    q->Push({Event::KeyUp, VK_LEFT});
    q->Push({Event::Deactivate, 0});
    q->Push({Event::Activate, 0});
    q->Push({Event::DisplayLost, 0});
    const auto events = Drain(*q);
    ASSERT_EQ(events.size(), EventQueue::kCapacity);
    int activations = 0;
    for (const Event& e : events) activations += e.kind == Event::Activate || e.kind == Event::Deactivate;
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(events[events.size() - 2].kind, Event::Activate) << "the last activation change wins";
    EXPECT_EQ(events.back().kind, Event::DisplayLost);
    EXPECT_EQ(events.front().kind, Event::KeyUp);
}

}  // namespace

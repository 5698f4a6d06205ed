// What a surface's pixels were made from, so that a frame composed again as it was is not drawn
// again: the game copies its whole board cache into the back buffer every frame, draws the pieces
// and three numbers over it and flips, and most frames are the frame before last, which the back
// buffer still holds. From a write that covers a surface whole on, its writes wait; when the
// pixels are needed (a read, a flip, a lock, a DC's own drawing, a write to a surface they read),
// a run of writes equal to the one the pixels came from (the same sources in the same content,
// the same boxes, the same texts and colours) is dropped, anything else carried out in order.
#include "core/graphics/ddraw_objects.h"

#include "font/font8x16.h"

#include <algorithm>
#include <cstring>

namespace plat::ddraw {
namespace {

// Trivially destructible, so that surfaces destroyed at exit, after it, still find it.
struct Waiting {
    std::array<Surface*, 32> surfaces{};
    size_t count = 0;

    bool Add(Surface* s)
    {
        if (count == surfaces.size()) return false;
        surfaces[count++] = s;
        return true;
    }
    void Remove(const Surface* s)
    {
        auto end = surfaces.begin() + static_cast<std::ptrdiff_t>(count);
        auto it = std::find(surfaces.begin(), end, s);
        if (it == end) return;
        std::copy(it + 1, end, it);
        --count;
    }
};

struct Shared {
    bool keep = true;
    WriteCounts counts;
    Waiting waiting;  // surfaces with writes waiting; a few at most
};

Shared& S()
{
    static Shared s;
    return s;
}

// Stands for a run of characters in a row tag; FNV-1a, mixed further by DerivedTag.
uint64_t TextTag(const char* chars, int count)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (int i = 0; i < count; ++i) h = (h ^ static_cast<unsigned char>(chars[i])) * 0x100000001b3ULL;
    return h;
}

}  // namespace

void KeepWrites(bool on) { S().keep = on; }
bool KeepingWrites() { return S().keep; }
WriteCounts& Counts() { return S().counts; }

bool Write::operator==(const Write& o) const
{
    if (op != o.op) return false;
    if (op == Op::Copy)
        return dst == o.dst && clip == o.clip && src == o.src && from == o.from && fromVersion == o.fromVersion;
    return x == o.x && y == o.y && ink == o.ink && paper == o.paper && opaque == o.opaque && count == o.count &&
           std::equal(chars.begin(), chars.begin() + count, o.chars.begin());
}

uint64_t Surface::NewVersion()
{
    static uint64_t n = 0;
    return ++n;
}

Surface::~Surface()
{
    S().waiting.Remove(this);
    SettleReadersOf(*this);
    if (kind_ == Kind::Primary) backend::FramePixelsChanging();
}

bool Surface::ReadsFrom(const Surface& s) const
{
    if (!logs_ || !logs_->waits) return false;
    const WriteLog& w = logs_->waiting;
    return std::any_of(w.writes.begin(), w.writes.begin() + w.count,
                       [&](const Write& x) { return x.op == Write::Op::Copy && x.from == &s; });
}

void Surface::SettleReadersOf(const Surface& s)
{
    Waiting& waiting = S().waiting;
    for (size_t i = 0; i < waiting.count;) {
        Surface* r = waiting.surfaces[i];
        if (r != &s && r->ReadsFrom(s))
            r->Settle();  // leaves the list: the next one is at i now
        else
            ++i;
    }
}

void Surface::Take(Write w)
{
    const bool copy = w.op == Write::Op::Copy;
    if (copy) {
        // What it reads must be as of now, and is known by its version from here on.
        if (w.from != this) w.from->Settle();
        else Settle();
        w.fromVersion = w.from->version_;
    }
    // Whatever waits to read this surface reads it before it changes, and so does the display.
    SettleReadersOf(*this);
    if (kind_ == Kind::Primary) backend::FramePixelsChanging();
    if (S().keep && !(copy && w.from == this)) {
        if (copy && w.clip == Box{0, 0, width_, height_}) {
            if (!logs_) logs_ = std::make_unique<Logs>();
            if (logs_->waits || S().waiting.Add(this)) {
                // What waited is covered whole and was never needed: nothing read it, or it would
                // have been carried out.
                logs_->waiting.writes[0] = w;
                logs_->waiting.count = 1;
                logs_->waits = true;
                return;
            }
        }
        if (logs_ && logs_->waits && !logs_->waiting.Full()) {
            logs_->waiting.writes[static_cast<size_t>(logs_->waiting.count++)] = w;
            return;
        }
    }
    Settle();
    CarryOut(w);
    version_ = NewVersion();
    if (logs_ && logs_->doneKnown) {
        WriteLog& done = logs_->done;
        if (done.Full()) logs_->doneKnown = false;
        else done.writes[static_cast<size_t>(done.count++)] = w;
    }
}

void Surface::Settle()
{
    if (!logs_ || !logs_->waits) return;
    Logs& l = *logs_;
    l.waits = false;
    S().waiting.Remove(this);
    if (l.doneKnown && l.waiting == l.done) {
        ++S().counts.foundDone;
        return;
    }
    for (int i = 0; i < l.waiting.count; ++i) CarryOut(l.waiting.writes[static_cast<size_t>(i)]);
    version_ = NewVersion();
    std::copy_n(l.waiting.writes.begin(), l.waiting.count, l.done.writes.begin());
    l.done.count = l.waiting.count;
    l.doneKnown = true;
}

void Surface::TouchPixels()
{
    Settle();
    SettleReadersOf(*this);
    if (kind_ == Kind::Primary) backend::FramePixelsChanging();
    ChangedOtherwise();
}

void Surface::ChangedOtherwise()
{
    version_ = NewVersion();
    if (logs_) logs_->doneKnown = false;
}

void Surface::TakeText(const TextRun& run)
{
    if (run.count < 0 || static_cast<size_t>(run.count) > Write::kMaxChars) {
        // Too long to keep: drawn now, and the log no longer says what the pixels hold.
        TouchPixels();
        DrawText(run);
        return;
    }
    Write w;
    w.op = Write::Op::Text;
    w.x = run.x;
    w.y = run.y;
    w.ink = run.ink;
    w.paper = run.paper;
    w.opaque = run.opaque;
    w.count = static_cast<uint8_t>(run.count);
    std::copy_n(run.chars, run.count, w.chars.begin());
    Take(w);
}

void Surface::DrawText(const TextRun& run)
{
    gdi::Canvas c;
    c.row0 = pixels_.data();
    c.step = pitch_;
    c.width = width_;
    c.height = height_;
    c.bpp = bits_;
    const backend::Rows drawn = gdi::DrawTextRun(c, run);
    // Each row written holds what the run makes of what it held, and nothing else.
    const uint64_t what = TextTag(run.chars, run.count);
    for (int y = drawn.top; y < drawn.bottom; ++y) {
        const std::array<int64_t, 7> how{3, y - run.y, run.x, run.ink, run.paper, run.opaque, run.count};
        RowTag& t = tags_[static_cast<size_t>(y)];
        t = DerivedTag(t, what, how);
    }
}

void Surface::CarryOut(const Write& w)
{
    ++S().counts.carriedOut;
    if (w.op == Write::Op::Copy) {
        CopyRect(*this, w.dst, w.clip, *w.from, w.src);
        return;
    }
    TextRun run;
    run.x = w.x;
    run.y = w.y;
    run.chars = w.chars.data();
    run.count = w.count;
    run.ink = w.ink;
    run.paper = w.paper;
    run.opaque = w.opaque;
    DrawText(run);
}

}  // namespace plat::ddraw

// Which rows of a frame differ from the one shown before, so that a backend redraws only those.
//
// Every surface row carries a tag, and one tag always means the same bytes. A blit knows what it
// wrote from what it read, so it tags the rows it wrote from the tags it read (a whole row copied
// takes the source row's tag as it is); a write whose result cannot be known cheaply (a lock, a
// device context) gets fresh tags, except where its rows turn out to hold the same bytes as the
// matching rows of the surface it flips with. Text drawn through a DC is known: its rows are derived
// from the characters, the place and the colours. At a flip the front buffer's tags are set beside
// those of the frame handed on last: the rows whose tags differ are the band, found without
// reading a pixel, but for rows whose tags differ. Derived tags are 64-bit hashes; two different rows share one by chance with a
// likelihood of about 2^-64.
//
// ChangedRows finds the band the slow way, by comparing every row with a copy of the last frame;
// tests hold the tags to it.
#pragma once

#include <windows.h>

#include "core/backend.h"

#include <cstdint>
#include <span>

namespace plat {

using RowTag = uint64_t;

// A tag no row has had before.
RowTag FreshTag();

// The tag of a row after a write that depends only on the row as it was (`under`), on the source
// row (`source`) and on where and how it was written (`how`: offsets, widths, the kind of write).
// A write that covers the whole row passes 0 for `under`.
RowTag DerivedTag(RowTag under, RowTag source, std::span<const int64_t> how);

// A surface's rows as a flip sees them: `width` bytes of each, `pitch` bytes apart, and their tags.
struct TaggedRows {
    std::span<const uint8_t> pixels;
    int pitch = 0;
    int width = 0;
    std::span<RowTag> tags;
};

// Sets the frame `shown` (its palette too) beside the frame handed on last, and takes it as the
// new last frame: the band of rows that differ, narrowed to the columns that differ where `before`
// still holds the rows shown, the whole frame after ForgetPresented, a size change or a palette
// change. `before` is the surface that held the frame handed on last: a row
// whose tag changed is still compared with it, where it still has that frame's row, and takes
// that row's tag when the bytes are the same (as when a piece settles where it was drawn).
backend::Rows TrackedRows(const TaggedRows& shown, const TaggedRows& before, std::span<const PALETTEENTRY, 256> palette);

// Compares `pixels` (rows `pitch` bytes apart) and `palette` with the frame handed on last, and
// takes them as the new last frame. The whole frame after ForgetPresented, a size change or a
// palette change; an empty band when nothing differs. Keeps a copy of the frame: for tests.
backend::Rows ChangedRows(std::span<const uint8_t> pixels, int pitch, int width, int height,
                          std::span<const PALETTEENTRY, 256> palette);

// The next frame goes out whole: after a mode set, a restore, a fresh start.
void ForgetPresented();

}  // namespace plat

// The progress callback of every whole-file copy (to and from the handheld,
// and PC to PC). Called after every block a copy has moved, on the copying
// thread; returning false cancels the copy.
#pragma once

#include <cstdint>
#include <string>

// path: what the copy reports as its place (see each copy); block: bytes of
// the block just finished; done: bytes so far, this block included; total:
// the file's size; extra: 0.0 except where a copy says otherwise; context:
// the pointer the caller passed to the copy.
using CopyProgressCallback = bool (*)(const std::u16string& path, uint64_t block, uint64_t done, uint64_t total,
                                      double extra, void* context);

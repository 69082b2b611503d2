// GifFile: reads a GIF (87a or 89a) into one Image of the logical screen's
// size: every image of the file decoded with its LZW decoder and composed
// into frames (disposal "keep", "restore to background" and "restore to
// previous"), with the frame durations in milliseconds. When any graphic
// control extension asks for transparency the image has an alpha plane of
// weights 0 and 16, else none.
//
// A frame whose delay is 0 holds for ever: the frames after it are parsed
// (a broken one still fails the file) but dropped. A frame of more pixels
// than an Image holds, kept or dropped, fails the file before its data is
// decoded, and so do kept frames that together hold more.
//
// Error code kept in the Afile error field: 13 when the file does not parse
// or compose or its images do not fit in memory; the Afile codes when it cannot be opened or read.
// One thread at a time; one object per load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ostrellib/files/Afile.h"
#include "ostrellib/graphic/GifLzw.h"
#include "ostrellib/graphic/Image.h"

class ImageByteSource;

// 2^bits for bits 1 to 8, else -1.
int32_t ColourTableSize(uint8_t bits);

class GifFile : public Afile {
public:
  static constexpr int kErrorNotDecoded = 13;

  GifFile();
  ~GifFile();

  // Decodes the file (path, or the stored name when null); it is closed
  // afterwards in every case. Memory that runs out while decoding refuses
  // the file (error 13); nothing is thrown.
  bool Load(const char* path = nullptr);
  // The same decoding over a whole file held in memory.
  bool LoadFromMemory(const uint8_t* data, size_t size);

  Image* GetImage() const { return result_.get(); }
  std::unique_ptr<Image> TakeImage() { return std::move(result_); }

private:
  // One decoded image of the file, at its place on the screen.
  struct Frame {
    uint32_t left = 0;
    uint32_t top = 0;
    std::unique_ptr<Image> image;  // its own size, one frame, with alpha
    uint32_t delay = 0;            // milliseconds; 0 holds for ever
    uint32_t disposal = 0;         // 0 keep, 1 restore to background, 2 restore to previous
  };
  // The last graphic control extension; it applies to the next image only.
  struct Control {
    uint32_t delay = 0;
    uint32_t transparentIndex = 0;
    uint32_t disposal = 0;
    bool transparent = false;
    bool present = false;
  };

  bool LoadFile(const char* path);
  bool Parse(ImageByteSource& in);
  bool ReadExtension(ImageByteSource& in);
  bool ReadImage(ImageByteSource& in);
  bool Compose();
  bool Fail();

  GifLzw lzw_;
  uint16_t globalTable_[256] = {};
  int32_t globalCount_ = 0;
  uint16_t localTable_[256] = {};
  uint32_t screenWidth_ = 0;
  uint32_t screenHeight_ = 0;
  bool transparencyUsed_ = false;
  bool holdsForever_ = false;  // a kept frame has delay 0: later ones are dropped
  uint64_t framePixels_ = 0;   // pixels of the kept frames
  Control control_;
  std::vector<Frame> frames_;
  std::unique_ptr<Image> result_;
};

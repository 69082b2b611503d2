// PngFile: reads a PNG file into an Image: RGB565 pixels and, for the colour
// types with alpha, an alpha plane of weights 0 to 16 ((A x 17) >> 8).
//
// Grey, RGB, paletted, grey with alpha and RGB with alpha images of the bit
// depths the PNG standard allows below 16 decode; 16-bit and interlaced
// images are refused. The whole file sits in the inflate stream's input:
// chunk headers and data are read through it and every chunk's CRC-32 is
// checked (IEND's excepted), and the image data is inflated as it arrives,
// chunk after chunk, into rows that are unfiltered and converted one by one.
// The end chunk completes the image only after its last row and the end of
// the compressed stream with its checksum; an image whose data stops short
// is refused (a one-entry palette excepted, which colours the whole image).
//
// Error code kept in the Afile error field on failure: the inflate stream's
// code (5, 6, or a stream's own), or 8 for anything else.
// One thread at a time; one object per load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ostrellib/files/Afile.h"
#include "ostrellib/graphic/AgzipI.h"
#include "ostrellib/graphic/Image.h"

class PngFile : public Afile {
public:
  static constexpr int kErrorNotDecoded = 8;

  PngFile();
  ~PngFile();

  // Decodes the file (path, or the stored name when null); it is closed
  // afterwards in every case.
  bool Load(const char* path = nullptr);
  // The same decoding over a whole file held in memory.
  bool LoadFromMemory(const uint8_t* data, size_t size);

  Image* GetImage() const { return image_.get(); }
  std::unique_ptr<Image> TakeImage() { return std::move(image_); }

private:
  bool Decode();
  bool ReadChunkHeader(uint32_t* length, uint32_t* type);
  // Passes the chunk's data to the output and compares the stored CRC.
  bool CheckChunk(uint32_t length);
  bool ReadHeader(uint32_t length);
  // Whether the input left could make an image whole whose rows take
  // `rowsSize` inflated bytes; false spares allocating an image that a file
  // too short for its data could never fill.
  bool RestCouldFill(uint64_t rowsSize);
  bool ReadPalette(uint32_t length);
  bool ReadImageData(uint32_t length);
  // Moves the inflated bytes into rows, decoding every row completed.
  bool ProduceRows();
  void UnfilterRow();
  void ConvertRow();
  void BuildIndexColours();
  // Sets the error code from the inflate stream, and gives false.
  bool Finish(bool decoded);

  std::unique_ptr<AgzipI> inflater_;
  std::unique_ptr<Image> image_;
  uint32_t colourType_ = 0;
  uint32_t bitDepth_ = 0;
  uint32_t bitsPerPixel_ = 0;
  uint32_t bytesPerPixel_ = 1;  // the filters' distance to "the byte on the left"
  uint64_t rowBytes_ = 0;       // without the filter byte
  ImageBuffer<uint8_t> rows_;   // the previous row, then the current row with its filter byte
  uint64_t rowFill_ = 0;        // bytes of the current row (filter byte included) held
  uint32_t row_ = 0;            // rows decoded
  bool dataStarted_ = false;
  bool dataEnded_ = false;      // the compressed stream has ended
  uint16_t indexColour_[256] = {};  // palette and grey colours by sample value
};

// Picture files read into an Image. ImageFile picks the decoder by the file
// name's extension; BmpFile reads Windows bitmaps. Each is an Afile (its name
// and error code) that owns the decoded image.
//
// Error codes kept in the Afile error field besides the Afile's own: 14 the
// bitmap did not decode; a stream's code when the file's bytes could not be
// taken into it. PNG and GIF files are read by PngFile and GifFile.
#pragma once

#include <memory>

#include "ostrellib/files/Afile.h"
#include "ostrellib/graphic/Image.h"

class ImageFile : public Afile {
public:
  ImageFile() = default;
  explicit ImageFile(const char* path) : Afile(path) {}

  // Decodes the file named by path (null: the stored name) by its lower-cased
  // extension, the last one found at character index 2 or later, tested in
  // the order ".png", ".jpg" (refused), ".gif", ".bmp"; anything else fails.
  // On success the decoded image replaces the held one; on failure (memory
  // that runs out while decoding included: nothing is thrown) the held image
  // stays.
  bool Load(const char* path = nullptr);

  // A non-null image replaces (frees) the held one; null is ignored.
  void SetImage(std::unique_ptr<Image> image);
  Image* GetImage() const { return image_.get(); }
  // Hands the held image to the caller (null when none is held).
  std::unique_ptr<Image> TakeImage() { return std::move(image_); }

private:
  // Loads the name with a decoder file object and takes its image.
  template <typename Decoder>
  bool LoadWith(const char* name);

  std::unique_ptr<Image> image_;
};

class BmpFile : public Afile {
public:
  // Error code of a bitmap that does not decode.
  static constexpr int kErrorNotDecoded = 14;

  BmpFile() = default;
  explicit BmpFile(const char* path) : Afile(path) {}

  // Reads a bitmap (path, or the stored name when null) into a new image,
  // which stays with the file even when decoding fails. The file is closed
  // afterwards in every case.
  bool Load(const char* path = nullptr);

  Image* GetImage() const { return image_.get(); }
  std::unique_ptr<Image> TakeImage() { return std::move(image_); }

private:
  std::unique_ptr<Image> image_;
};

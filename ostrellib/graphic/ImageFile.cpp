#include "ostrellib/graphic/ImageFile.h"

#include <new>

#include "ostrellib/core/Astream.h"
#include "ostrellib/core/Astring.h"
#include "ostrellib/graphic/GifFile.h"
#include "ostrellib/graphic/PngFile.h"

namespace {

enum class PictureKind { kNone, kPng, kJpeg, kGif, kBmp };

// The decoder for a name: the first extension in the test order whose last
// occurrence starts at character index 2 or later.
PictureKind PictureKindOfName(const char* name) {
  Astring lower(name != nullptr ? name : "");
  lower.MakeLower();
  const struct {
    const char* extension;
    PictureKind kind;
  } tests[] = {{".png", PictureKind::kPng}, {".jpg", PictureKind::kJpeg}, {".gif", PictureKind::kGif},
               {".bmp", PictureKind::kBmp}};
  for (const auto& test : tests) {
    if (lower.ReverseFind(test.extension) >= 2) {
      return test.kind;
    }
  }
  return PictureKind::kNone;
}

} // namespace

void ImageFile::SetImage(std::unique_ptr<Image> image) {
  if (image != nullptr) {
    image_ = std::move(image);
  }
}

template <typename Decoder>
bool ImageFile::LoadWith(const char* name) {
  Decoder decoder;
  if (!decoder.Load(name)) {
    return false;
  }
  SetImage(decoder.TakeImage());
  return true;
}

bool ImageFile::Load(const char* path) {
  try {
    const Astring name(path != nullptr ? path : Name().c_str());
    Close();
    switch (PictureKindOfName(name.c_str())) {
      case PictureKind::kBmp:
        return LoadWith<BmpFile>(name.c_str());
      case PictureKind::kPng:
        return LoadWith<PngFile>(name.c_str());
      case PictureKind::kGif:
        return LoadWith<GifFile>(name.c_str());
      case PictureKind::kJpeg:
      case PictureKind::kNone:
        return false;
    }
  } catch (const std::bad_alloc&) {
    // A picture whose decoding runs out of memory is refused like a broken
    // one; the decoder, its buffers and its file are gone with the unwinding.
  }
  return false;
}

bool BmpFile::Load(const char* path) {
  Close();
  image_.reset();
  if (path != nullptr) {
    SetName(path);
  }
  if (!OpenRead()) {
    return false;
  }
  image_ = std::make_unique<Image>();
  Astream stream;
  bool decoded = false;
  if (!stream.AttachFile(this, true, 0)) {
    SetLastError(stream.Error());
  } else if (!(decoded = image_->LoadBmpFromStream(&stream))) {
    SetLastError(kErrorNotDecoded);
  }
  Close();
  return decoded;
}

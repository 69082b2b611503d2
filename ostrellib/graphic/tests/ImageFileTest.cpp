#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ostrellib/graphic/ImageFile.h"
#include "ostrellib/graphic/tests/MemoryLimits.h"
#include "tests/images/BmpWriter.h"
#include "tests/images/GifWriter.h"
#include "tests/images/PngWriter.h"
#include "tests/support/TempFolder.h"

using namespace bmp_fixtures;

namespace {

std::string AsText(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Runs the test inside the temporary folder, so that names can be as short
// as the extension rules need.
class ImageFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(getcwd(previous_, sizeof previous_), nullptr);
    ASSERT_EQ(chdir(temp_.Path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(previous_), 0); }

  lmv::testing::TempFolder temp_;
  char previous_[4096] = {};
};

TEST_F(ImageFileTest, TheDecoderIsChosenByTheLastExtensionFromIndexTwo) {
  BmpSpec spec;
  spec.width = 3;
  spec.height = 2;
  const std::string bitmap = AsText(WriteBmp(spec));
  const struct {
    const char* name;
    bool loads;
  } cases[] = {
      {"pic.bmp", true},
      {"PIC.BMP", true},
      {"ab.bmp", true},             // the extension at index 2
      {"a.bmp", false},             // at index 1: no match
      {"xy.bmp.old", true},         // anywhere in the name, not only at its end
      {"pic.png.bmp", false},       // ".png" is tested first: read as a PNG, which a bitmap is not
      {"pic.gif", false},           // read as a GIF
      {"photo.JPG", false},         // refused
      {"photo.jpg.bmp", false},     // ".jpg" before ".bmp"
      {"noextension", false},
      {"dir.bmp/pic", false},       // chosen as a bitmap, but not a file
  };
  temp_.MakeFolder("dir.bmp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) != "dir.bmp/pic") {
      temp_.Write(c.name, bitmap);
    }
    ImageFile file;
    EXPECT_EQ(file.Load(c.name), c.loads);
    EXPECT_EQ(file.GetImage() != nullptr, c.loads);
    EXPECT_FALSE(file.IsOpen());
    if (c.loads) {
      EXPECT_EQ(file.GetImage()->width, 3u);
      EXPECT_EQ(file.GetImage()->pixels[0], ExpectedPixel(spec, 0, 0));
    }
  }
}

TEST_F(ImageFileTest, AFailedLoadKeepsThePreviousImageAndANullPathUsesTheStoredName) {
  BmpSpec first;
  first.width = 2;
  BmpSpec second;
  second.width = 5;
  temp_.Write("first.bmp", AsText(WriteBmp(first)));
  temp_.Write("second.bmp", AsText(WriteBmp(second)));
  temp_.Write("broken.bmp", "BM but nothing more");
  ImageFile file("first.bmp");
  ASSERT_TRUE(file.Load());
  Image* held = file.GetImage();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->width, 2u);
  EXPECT_FALSE(file.Load("broken.bmp"));
  EXPECT_FALSE(file.Load("missing.bmp"));
  EXPECT_FALSE(file.Load("second.png"));
  EXPECT_EQ(file.GetImage(), held);
  ASSERT_TRUE(file.Load("second.bmp"));
  EXPECT_EQ(file.GetImage()->width, 5u);
  std::unique_ptr<Image> taken = file.TakeImage();
  EXPECT_EQ(file.GetImage(), nullptr);
  file.SetImage(nullptr);  // ignored
  EXPECT_EQ(file.GetImage(), nullptr);
  file.SetImage(std::move(taken));
  EXPECT_EQ(file.GetImage()->width, 5u);
}

TEST_F(ImageFileTest, PngAndGifFilesLoadByTheirExtension) {
  png_fixtures::PngSpec png;
  png.width = 5;
  png.height = 2;
  png.colourType = 6;
  const Bytes pngSamples(png_fixtures::RowBytes(png) * png.height, 0x80);
  temp_.Write("pic.PNG", AsText(png_fixtures::WritePng(png, pngSamples)));
  gif_fixtures::GifSpec gif;
  gif.width = 3;
  gif.height = 1;
  gif_fixtures::GifImage frame;
  frame.width = 3;
  frame.indices = {1, 0, 1};
  for (const uint16_t delay : {20, 30}) {
    frame.control = true;
    frame.delay = delay;
    gif.images.push_back(frame);
  }
  temp_.Write("anim.gif", AsText(gif_fixtures::WriteGif(gif)));
  temp_.Write("broken.gif", "GIF89a");
  temp_.Write("broken.png", "\x89PNG");

  ImageFile file;
  ASSERT_TRUE(file.Load("pic.PNG"));
  EXPECT_EQ(file.GetImage()->width, 5u);
  EXPECT_EQ(file.GetImage()->pixels[0], Rgb888ToRgb565(0x808080));
  EXPECT_EQ(file.GetImage()->alpha[9], 8);
  ASSERT_TRUE(file.Load("anim.gif"));
  const Image* held = file.GetImage();
  EXPECT_EQ(held->frameCount, 2u);
  EXPECT_EQ(held->durations[1], 300u);
  EXPECT_EQ(held->pixels[0], 0xFFFF);
  EXPECT_FALSE(file.Load("broken.gif"));
  EXPECT_FALSE(file.Load("broken.png"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetImage(), held);  // a failed load keeps the image
}

TEST_F(ImageFileTest, BmpFileErrorCodesAndTheImageItKeeps) {
  BmpSpec spec;
  spec.bits = 8;
  spec.palette = {0xFF0000, 0x00FF00};
  spec.coloursUsed = 2;
  spec.pixel = [](uint32_t x, uint32_t) { return x % 2; };
  spec.gapAfterPalette = 5;  // the file form reads gaps
  temp_.Write("pic.bmp", AsText(WriteBmp(spec)));
  temp_.Write("empty.bmp", "");
  temp_.Write("broken.bmp", "BMxxxxxxxxxxxxxxxxxxxxxx");

  BmpFile file;
  ASSERT_TRUE(file.Load("pic.bmp"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.GetImage()->pixels[0], 0xF800);
  EXPECT_EQ(file.GetImage()->pixels[1], 0x07E0);
  ASSERT_TRUE(file.Load(nullptr));  // the stored name again

  const struct {
    const char* name;
    int error;
  } failures[] = {{"missing.bmp", Afile::kErrorIo}, {"empty.bmp", BmpFile::kErrorNotDecoded},
                  {"broken.bmp", BmpFile::kErrorNotDecoded}};
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    BmpFile failing;
    failing.SetLogErrors(false);
    EXPECT_FALSE(failing.Load(f.name));
    EXPECT_EQ(failing.LastError(), f.error);
    EXPECT_FALSE(failing.IsOpen());
    // A file that opened keeps the (partly filled) image it decoded into.
    EXPECT_EQ(failing.GetImage() != nullptr, f.error == BmpFile::kErrorNotDecoded);
  }
}

#if !defined(LMV_SHADOW_MEMORY)
TEST_F(ImageFileTest, APictureWhoseDecodingRunsOutOfMemoryIsRefused) {
  // One row of 2^23 32-bit pixels: a 16 MB image and a 32 MB row buffer. The
  // pixel data is left to a sparse end of the file.
  constexpr uint32_t kWidth = 1u << 23;
  BmpSpec spec;
  spec.width = 1;
  spec.height = 1;
  spec.bits = 32;
  Bytes header = WriteBmp(spec);
  header.resize(header.size() - 4);
  for (int i = 0; i < 4; ++i) {
    header[18 + i] = static_cast<uint8_t>(kWidth >> (8 * i));
  }
  temp_.Write("wide.bmp", AsText(header));
  std::filesystem::resize_file(temp_.File("wide.bmp"), header.size() + uint64_t{kWidth} * 4);
  temp_.Write("small.bmp", AsText(WriteBmp(BmpSpec{})));
  ImageFile loads;  // without a limit
  ASSERT_TRUE(loads.Load("wide.bmp"));
  EXPECT_EQ(loads.GetImage()->width, kWidth);

  // In a child process, with 24 MB of address space to spare: the image
  // fits, the row buffer does not. The load fails and the held image stays.
  auto refused = [] {
    ImageFile file;
    const bool small = file.Load("small.bmp");
    const Image* held = file.GetImage();
    using namespace ostrellib::graphic::testing;
    LimitAddressSpace(AddressSpaceInUse() + (24u << 20));
    return small && !file.Load("wide.bmp") && !file.IsOpen() && file.GetImage() == held;
  };
  EXPECT_EXIT(std::exit(refused() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}
#endif

} // namespace

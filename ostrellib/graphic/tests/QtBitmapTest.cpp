// Bitmaps written by Qt's image writer decode to the pixels Qt's reader
// gives for the same file, through the file loader and, for the plain
// 24-bit layout, in memory.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <random>
#include <set>

#include "ostrellib/graphic/ImageFile.h"
#include "tests/support/TempFolder.h"

namespace {

// Palette formats get a table of random colours and random indexes into it, other formats random
// colours directly. For a palette format the number of colours must be above 0, because it is used
// as a divisor.
QImage RandomPicture(QImage::Format format, int width, int height, int colours, std::mt19937& random) {
  QImage image(width, height, format);
  if (format == QImage::Format_Mono || format == QImage::Format_Indexed8) {
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i) {
      table.push_back(qRgb(static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                           static_cast<int>(random() % 256)));
    }
    image.setColorTable(table);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // On a palette image setPixel takes an index, not a colour, and the index must stay below
        // the table's size.
        image.setPixel(x, y, static_cast<uint>(random() % static_cast<uint32_t>(colours)));
      }
    }
    return image;
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.setPixel(x, y, qRgb(static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                                static_cast<int>(random() % 256)));
    }
  }
  return image;
}

// The sizes are compared first because the loops run over the reference's size while indexing the
// other image's pixels. A failed ASSERT leaves this helper but not the calling test.
void ExpectSamePixels(const Image& image, const QImage& reference) {
  ASSERT_EQ(image.width, static_cast<uint32_t>(reference.width()));
  ASSERT_EQ(image.height, static_cast<uint32_t>(reference.height()));
  for (int y = 0; y < reference.height(); ++y) {
    for (int x = 0; x < reference.width(); ++x) {
      ASSERT_EQ(image.pixels[static_cast<size_t>(y) * image.width + static_cast<size_t>(x)],
                Rgb888ToRgb565(reference.pixel(x, y) & 0xFFFFFF))
          << x << ", " << y;
    }
  }
}

TEST(QtBitmaps, BitmapsWrittenByQtGiveThePixelsQtReads) {
  lmv::testing::TempFolder temp;
  // A fixed seed repeats the same pictures on every run.
  std::mt19937 random(31337);
  const struct {
    const char* name;
    QImage::Format format;
    int colours;
  } cases[] = {
      {"mono", QImage::Format_Mono, 2},
      {"sixteen colours", QImage::Format_Indexed8, 16},
      {"five colours", QImage::Format_Indexed8, 5},
      {"256 colours", QImage::Format_Indexed8, 256},
      {"rgb32", QImage::Format_RGB32, 0},
      {"rgb888", QImage::Format_RGB888, 0},
  };
  std::set<int> bitsWritten;
  for (const auto& c : cases) {
    // The widths vary the padding of BMP rows to 4 bytes: at 24 bits, 3 pixels take 9 bytes and
    // are padded to 12, while 64 pixels take 192 and need none.
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{17, 5}, std::pair{64, 33}}) {
      SCOPED_TRACE(::testing::Message() << c.name << " " << width << " x " << height);
      // The name holds the width alone, so each format overwrites the files of the one before.
      const std::string path = temp / (std::string("picture") + std::to_string(width) + ".bmp");
      const QImage written = RandomPicture(c.format, width, height, c.colours, random);
      ASSERT_TRUE(written.save(QString::fromStdString(path), "BMP"));
      const QImage readBack(QString::fromStdString(path), "BMP");
      ASSERT_FALSE(readBack.isNull());

      ImageFile file;
      ASSERT_TRUE(file.Load(path.c_str()));
      ExpectSamePixels(*file.GetImage(), readBack);

      const std::string bytes = lmv::testing::ReadWholeFile(path);
      // Bytes 10 and 28 are read next, so the file must be long enough to hold them.
      ASSERT_GT(bytes.size(), 30u);
      bitsWritten.insert(bytes[28]);
      // Byte 10 is the low byte of the pixel data's offset and byte 28 that of the bits per pixel.
      // An offset of 54 is the 14-byte file header plus a 40-byte info header, with no palette
      // between them and the pixels.
      const bool plain = bytes[10] == 54 && bytes[28] == 24;
      Image inMemory;
      // The in-memory loader has to refuse what is not plain, so its result is compared for every
      // file.
      EXPECT_EQ(inMemory.LoadBmpFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                           static_cast<uint32_t>(bytes.size())),
                plain);
      if (plain) {
        ExpectSamePixels(inMemory, readBack);
      }
    }
  }
  // Qt wrote 1-, 4- and 8-bit palettes and plain 24-bit pixels.
  EXPECT_EQ(bitsWritten, (std::set<int>{1, 4, 8, 24}));
}

} // namespace

// Replays the image fuzz targets' seed corpora and a bounded stream of random
// mutations of them through the loaders (the libFuzzer targets run the same
// functions with coverage guidance in the clang fuzzing build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>

#include "ostrellib/graphic/fuzz/ImageFuzzInput.h"
#include "tests/images/ApiEncoder.h"
#include "tests/images/GifWriter.h"
#include "tests/images/PngWriter.h"
#include "tests/support/SeedMutations.h"
#include "tests/support/TempFolder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A corpus file with its name, which decides the result SeedsDecode expects for PNG, GIF and
// inflate data.
struct Seed {
  std::string name;
  Bytes bytes;
  // Seeds named "refused_..." are files the decoder must refuse.
  bool Refused() const { return name.rfind("refused_", 0) == 0; }
};

// Reads the corpus folder of one decoder below LMV_SOURCE_DIR. Failures are recorded with EXPECT
// because ASSERT cannot be used in a function that returns a value, so a missing variable has to
// return early by hand.
std::vector<Seed> SeedFiles(const char* kind) {
  const char* source = std::getenv("LMV_SOURCE_DIR");
  EXPECT_NE(source, nullptr);
  std::vector<Seed> seeds;
  if (source == nullptr) {
    return seeds;
  }
  const std::filesystem::path folder = std::filesystem::path(source) / "ostrellib/graphic/fuzz/corpus" / kind;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string text = lmv::testing::ReadWholeFile(entry.path().string());
    seeds.push_back({entry.path().filename().string(), Bytes(text.begin(), text.end())});
  }
  // Without this minimum an empty folder would let the loops over the seeds pass without testing
  // anything.
  EXPECT_GE(seeds.size(), 4u) << folder;
  return seeds;
}

// The bytes without their names, for callers that treat the seeds alike. Files meant to be refused
// are included, since they are useful starting points for mutations as well.
std::vector<Bytes> Seeds(const char* kind) {
  std::vector<Bytes> seeds;
  for (Seed& seed : SeedFiles(kind)) {
    seeds.push_back(std::move(seed.bytes));
  }
  return seeds;
}

TEST(ImageFuzzReplay, SeedsDecode) {
  for (const Bytes& seed : Seeds("api")) {
    // The result counts the ways of loading that succeeded, so 2 means that both accepted the
    // seed.
    EXPECT_EQ(ostrellib::graphic::FuzzApiInput(seed.data(), seed.size()), 2);  // in memory and from a stream
  }
  for (const Bytes& seed : Seeds("bmp")) {
    EXPECT_GE(ostrellib::graphic::FuzzBmpInput(seed.data(), seed.size()), 1);  // at least from a stream
  }
  EXPECT_EQ(ostrellib::graphic::FuzzApiInput(nullptr, 0), 0);
  EXPECT_EQ(ostrellib::graphic::FuzzBmpInput(nullptr, 0), 0);
  const struct {
    const char* kind;
    // These return 1 for an accepted input and 0 for a refused one. The exact comparison also
    // catches a "refused_" seed that suddenly decodes.
    int (*fuzz)(const uint8_t*, size_t);
  } decoders[] = {{"png", ostrellib::graphic::FuzzPngInput},
                  {"gif", ostrellib::graphic::FuzzGifInput},
                  {"inflate", ostrellib::graphic::FuzzInflateInput}};
  for (const auto& decoder : decoders) {
    for (const Seed& seed : SeedFiles(decoder.kind)) {
      EXPECT_EQ(decoder.fuzz(seed.bytes.data(), seed.bytes.size()), seed.Refused() ? 0 : 1) << seed.name;
    }
    EXPECT_EQ(decoder.fuzz(nullptr, 0), 0) << decoder.kind;
  }
}

// Mutated seeds for a bounded time; a failure is any crash or sanitizer
// report.
void Mutate(const std::vector<Bytes>& seeds, int (*fuzz)(const uint8_t*, size_t), unsigned seed,
            std::chrono::milliseconds duration = std::chrono::seconds(2)) {
  // The fixed seed repeats the random choices, but the run is bounded by time, so a faster machine
  // gets further through them. An empty corpus ends the function here, before there is nothing to
  // mutate.
  ASSERT_FALSE(seeds.empty());
  const std::vector<uint32_t> boundary = {0, 1, 2, 3, 0xFF, 0x100, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 40, 54};
  // The lambda drops the decoder's result, because a mutated input may be accepted or refused.
  EXPECT_GT(lmv::testing::MutateSeeds(seeds, [fuzz](const uint8_t* data, size_t size) { fuzz(data, size); }, seed,
                                      duration, boundary),
            0);
}

TEST(ImageFuzzReplay, BoundedRandomMutationsOfApiImages) {
  std::vector<Bytes> seeds = Seeds("api");
  std::mt19937 random(99);
  api_fixtures::ShapeCounts counts{};
  // Adds eight generated pictures to the corpus. The engine starts from a fixed value and is
  // shared by picture and encoder, so changing the order of these calls changes the pictures.
  for (int i = 0; i < 8; ++i) {
    seeds.push_back(api_fixtures::EncodeApi(api_fixtures::RandomApiPicture(random, 12, 9, 3), random, &counts));
  }
  Mutate(seeds, ostrellib::graphic::FuzzApiInput, 17);
}

TEST(ImageFuzzReplay, BoundedRandomMutationsOfBitmaps) {
  Mutate(Seeds("bmp"), ostrellib::graphic::FuzzBmpInput, 23);
}

TEST(ImageFuzzReplay, BoundedRandomMutationsOfPngFiles) {
  std::vector<Bytes> seeds = Seeds("png");
  std::mt19937 random(31);
  // PNG's five colour types, one picture each. Greyscale uses 2 bits so that samples packed four
  // to a byte are mutated too.
  for (const int type : {0, 2, 3, 4, 6}) {
    png_fixtures::PngSpec spec;
    spec.colourType = type;
    spec.bitDepth = type == 0 ? 2 : 8;
    spec.palette = {0x102030, 0x405060, 0x708090};
    // Five bits are set, one for each of PNG's five row filters.
    spec.filters = 0xF8;  // every filter
    seeds.push_back(png_fixtures::WritePng(spec, png_fixtures::RandomSamples(spec, random)));
  }
  Mutate(seeds, ostrellib::graphic::FuzzPngInput, 29, std::chrono::seconds(1));
}

TEST(ImageFuzzReplay, BoundedRandomMutationsOfGifFiles) {
  std::vector<Bytes> seeds = Seeds("gif");
  gif_fixtures::GifSpec spec;
  spec.width = 3;
  spec.height = 3;
  gif_fixtures::GifImage image;
  image.width = 3;
  image.height = 3;
  // A small frame that combines interlacing, transparency and frequent clear codes, so that
  // mutations reach these paths from a valid file.
  image.indices = {0, 1, 0, 1, 1, 1, 0, 0, 1};
  image.interlaced = true;
  image.control = true;
  image.transparent = true;
  image.lzw.clearEvery = 3;
  // The frame appears twice so that the second has to be composed over the first.
  spec.images = {image, image};
  seeds.push_back(gif_fixtures::WriteGif(spec));
  Mutate(seeds, ostrellib::graphic::FuzzGifInput, 37, std::chrono::seconds(1));
}

TEST(ImageFuzzReplay, BoundedRandomMutationsOfInflateStreams) {
  // Uses the corpus alone, without generated streams, for one second instead of the default two.
  Mutate(Seeds("inflate"), ostrellib::graphic::FuzzInflateInput, 41, std::chrono::seconds(1));
}

} // namespace

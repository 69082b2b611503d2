// Category sets read from a stream: filled, zero-padded, or refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "ostrellib/geomath/PoiCategories.h"
#include "tests/support/CaptureSink.h"

namespace {

using ostrellib::geomath::PoiCategories;

// Counts up from first, so a byte that is lost, moved or read twice shows in a comparison:
// Bytes(3, 7) holds 7, 8 and 9.
std::string Bytes(size_t count, int first) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) {
    bytes.push_back(static_cast<char>(first + static_cast<int>(i)));
  }
  return bytes;
}

// The length is passed explicitly because a set can hold zero bytes, at which a plain C string
// would stop.
std::string SetBytes(const PoiCategories& set) {
  return std::string(reinterpret_cast<const char*>(set.Data()), PoiCategories::kBytes);
}

TEST(PoiCategoriesTest, ADefaultSetIsEmpty) {
  EXPECT_EQ(SetBytes(PoiCategories{}), std::string(32, '\0'));
}

TEST(PoiCategoriesTest, SetReadsCountBytesAndZeroesTheRest) {
  struct Case {
    const char* what;
    uint32_t count;
    std::string stream;
    std::string expected;
    size_t leftInStream;
  };
  const Case cases[] = {
      {"a whole set", 32, Bytes(40, 1), Bytes(32, 1), 8},
      {"part of a set", 5, Bytes(40, 1), Bytes(5, 1) + std::string(27, '\0'), 35},
      {"nothing", 0, Bytes(40, 1), std::string(32, '\0'), 40},
      {"a short stream", 10, Bytes(3, 7), Bytes(3, 7) + std::string(29, '\0'), 0},
      {"an empty stream", 10, "", std::string(32, '\0'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PoiCategories set;
    std::istringstream earlier(std::string(32, '\x55'));
    set.Set(32, earlier);  // earlier contents must not survive
    std::istringstream stream(c.stream);
    set.Set(c.count, stream);
    EXPECT_EQ(SetBytes(set), c.expected);
    // A read past the end can leave the stream failed, and tellg() then returns -1, so the state
    // is cleared before the position is used. The short stream then gives 3 - 3 = 0 bytes left,
    // the whole set 40 - 32 = 8.
    stream.clear();
    EXPECT_EQ(c.stream.size() - static_cast<size_t>(stream.tellg()), c.leftInStream);
  }
}

TEST(PoiCategoriesTest, ACountAboveTheSetIsLoggedAndRefused) {
  lmv::testing::CaptureSink sink("Poi", ostrellib::debug::kError);
  PoiCategories set;
  std::istringstream first(Bytes(32, 1));
  set.Set(32, first);
  std::istringstream stream(Bytes(40, 100));
  // 33 is one more than the set holds. The bytes offered start at 100 and share no value with the
  // 1 to 32 already stored, so even a partial overwrite would show.
  set.Set(33, stream);
  EXPECT_EQ(SetBytes(set), Bytes(32, 1));
  EXPECT_EQ(stream.tellg(), 0);  // nothing read
  EXPECT_TRUE(sink.Has("count <= sizeof(m_data) = 0")) << ::testing::PrintToString(sink.Messages());
}

} // namespace

/*
 * Checks how shield styles are read from a container's records and kept in the cache. One record
 * is written, looked up twice and compared field by field; then an absent id and a null file are
 * tried.
 */
#include <gtest/gtest.h>

#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/raster/TableFontService.h"
#include "ostrellib/ui/ShieldStyle.h"
#include "ostrellib/ui/tests/WidgetFixture.h"

namespace ostrellib::ui {
namespace {

using testing::RecordWriter;
using testing::TestContainer;

constexpr uint32_t kTextBoxType = 4;
constexpr uint32_t kFontBit = 0x800;
constexpr uint32_t kColourBit = 0x80000;
constexpr uint32_t kSecondColourBit = 0x100000;

TEST(ShieldStyleCache, ReadsAStyleFromItsRecordOnceAndCachesAMissingOneAsZeros) {
  TestContainer container;
  container.Record(0x5151, RecordWriter()
                               .Id(0x5151)
                               .Type(kTextBoxType)
                               .Pair(kFontBit, 7, 7)
                               .Pair(kColourBit, 0xFF0000FF, 0xFF0000FF)
                               .Pair(kSecondColourBit, 0xFFFFFFFF, 0xFFFFFFFF)
                               .Value(3)
                               .Build());
  ResourceFile& file = container.Open(true);
  // Only '8' is 9 pixels wide and other characters are 5, so a minimum width of 3 * 9 = 27 shows
  // that '8' was measured; the default width would give 15.
  raster::TableFontService fonts({{'8', 9}}, 5, 12);
  ShieldStyleCache cache;

  const ShieldStyle& style = cache.Lookup(0x5151, 0, &file, &fonts);
  EXPECT_EQ(style.valid, 1);
  EXPECT_EQ(style.font, 7u);
  EXPECT_EQ(style.fillColour, 0xFF0000FFu);
  EXPECT_EQ(style.frameColour, 0xFFFFFFFFu);
  EXPECT_EQ(style.digits, 3u);
  EXPECT_EQ(style.padding, 1u);
  EXPECT_EQ(style.minWidth, 27u);  // "8" is 9 pixels wide, three digits
  // Equal addresses show that the second lookup returns the stored entry, not a new one.
  EXPECT_EQ(&cache.Lookup(0x5151, 0, &file, &fonts), &style);

  const ShieldStyle& missing = cache.Lookup(0x5252, 0, &file, &fonts);
  EXPECT_EQ(missing.valid, 0);
  EXPECT_EQ(missing.font, 0u);
  EXPECT_EQ(missing.minWidth, 0u);
  // The count of 2 includes the missing style, so a failed lookup takes up an entry too.
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_EQ(cache.Lookup(0x5353, 0, nullptr, &fonts).valid, 0);
}

}  // namespace
}  // namespace ostrellib::ui

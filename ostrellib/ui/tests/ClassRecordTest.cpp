// The fields that containers, text boxes and sliders take from their widget
// records, read through a real container by the widget-record reader into
// the class the factory makes for the record's type.
#include <gtest/gtest.h>

#include <memory>

#include "ostrellib/ui/Containers.h"
#include "ostrellib/ui/Slider.h"
#include "ostrellib/ui/TextBox.h"
#include "ostrellib/ui/WidgetRecordReader.h"
#include "ostrellib/ui/tests/WidgetFixture.h"

namespace ostrellib::ui::testing {
namespace {

// Writes one record under id 7, opens that block again and lets the factory choose the class from
// the record's type. EXPECT is used because ASSERT cannot leave a function that returns a value.
std::unique_ptr<WidgetBase> ReadBack(TestContainer& container, const Bytes& record) {
  container.Record(7, record);
  ResourceFile& file = container.Open(true);
  EXPECT_TRUE(file.OpenBlock(7, 0xFFFFFFFF, 0xFFFFFFFF));
  return CreateWidgetFromRecord(file);
}

// The table shape is one field of eight bytes, rows and then columns, each with the low byte
// first: 2 and 3. The dynamic_cast also proves that type 34 makes a table.
TEST(ClassRecords, ContainersTakeCentreShapeAndFillGrid) {
  TestContainer container;
  const auto table = ReadBack(container, RecordWriter()
                                             .Type(34)
                                             .ExtRaw(0x20, Bytes{1})
                                             .ExtRaw(0x40, Bytes{2, 0, 0, 0, 3, 0, 0, 0})
                                             .ExtRaw(0x800, Bytes{1})
                                             .Build());
  const auto* t = dynamic_cast<const TableLayout*>(table.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->centre, 1);
  EXPECT_EQ(t->rows, 2u);
  EXPECT_EQ(t->columns, 3u);
  EXPECT_EQ(t->fillGrid, 1);
  EXPECT_EQ(t->flags & 0x3u, 0x3u);

  // ReadBack always uses id 7, so the second record gets a container of its own.
  TestContainer other;
  const auto box = ReadBack(other, RecordWriter().Type(30).ExtRaw(0x20, Bytes{1}).Build());
  const auto* b = dynamic_cast<const HorizontalBox*>(box.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->centre, 1);
}

TEST(ClassRecords, TextBoxesTakeTheirOptionsAndSlidersTheirSteps) {
  TestContainer container;
  // Each of the two fields switches on one option, and the reader must combine them instead of
  // keeping the last.
  const auto text = ReadBack(container, RecordWriter().Type(4).Word(0x400000, 1).Word(0x1000000, 1).Build());
  const auto* t = dynamic_cast<const TextBox*>(text.get());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->textOptions, TextBox::kMultiLine | TextBox::kRawText);

  TestContainer other;
  // The step is written as raw bytes, a single one here, while count and minimum are whole words.
  const auto slider =
      ReadBack(other, RecordWriter().Type(17).Raw(0x400, Bytes{10}).Word(0x800, 5).Word(0x1000, 7).Build());
  const auto* s = dynamic_cast<const Slider*>(slider.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->step, 10);
  EXPECT_EQ(s->count, 5);
  EXPECT_EQ(s->minimum, 7);
  EXPECT_EQ(s->flags & 0xC3u, 0xC3u);
}

} // namespace
} // namespace ostrellib::ui::testing

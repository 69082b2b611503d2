// Widget records read through real containers, mapped and as a stream: the
// record table's layouts, variants, identity, the class made for a record,
// and malformed records that must fail or end cleanly.
#include <gtest/gtest.h>

#include <string>

#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/ui/Backgrounds.h"
#include "ostrellib/ui/WidgetRecordReader.h"
#include "ostrellib/ui/WidgetTreeIndex.h"
#include "ostrellib/ui/tests/WidgetFixture.h"

namespace ostrellib::ui::testing {
namespace {

// Runs each TEST_P twice: the bool parameter goes to container_.Open and selects the mapped or the
// stream way of reading.
class WidgetRecordTest : public ::testing::TestWithParam<bool> {
protected:
  // Opens block `id` of a container holding the record followed by a marker byte.
  ResourceFile& OpenRecord(const Bytes& record) {
    Bytes withMarker = record;
    // The marker lies directly behind the record in the same block. After a read, the next byte is
    // 0xAB only if the reader consumed exactly the record, neither less nor more.
    withMarker.push_back(0xAB);
    container_.Record(7, withMarker);
    ResourceFile& file = container_.Open(GetParam());
    EXPECT_TRUE(file.OpenBlock(7, 0xFFFFFFFF, 0xFFFFFFFF));
    return file;
  }
  // The display settings are shared by the whole process, and the value pair test ends with the
  // alternate set chosen. Without this reset later tests would pick the wrong half of their pairs.
  void TearDown() override { graphic::GetDisplaySettings().alternateSet = false; }

  TestContainer container_;
};

TEST_P(WidgetRecordTest, AnEmptyRecordReadsSixBytes) {
  ResourceFile& file = OpenRecord(RecordWriter().Build());
  WidgetBase w;
  // A nonzero start value makes sure that the zero expected below comes from the read and not from
  // construction.
  w.propertyMask = 0xFF;
  EXPECT_TRUE(ReadWidgetRecord(w, file, true));
  EXPECT_EQ(w.propertyMask, 0u);
  EXPECT_EQ(w.localisedMask, 0u);
  EXPECT_EQ(file.ReadByte(), 0xAB);
}

TEST_P(WidgetRecordTest, ALongStringIsConsumedWholeAndKeptTo510Bytes) {
  ResourceFile& file = OpenRecord(RecordWriter().Text(std::string(600, 'x')).Build());
  WidgetBase w;
  EXPECT_TRUE(ReadWidgetRecord(w, file, true));
  // Only the stored copy is cut. If the other 90 characters stayed in the stream, the next byte
  // would be 'x' and not the marker.
  EXPECT_EQ(std::string(w.GetText()), std::string(510, 'x'));
  EXPECT_EQ(file.ReadByte(), 0xAB);  // 601 bytes consumed
}

TEST_P(WidgetRecordTest, ValuePairsTakeTheSetInUseAndConsumeBoth) {
  for (bool alternate : {false, true}) {
    graphic::GetDisplaySettings().alternateSet = alternate;
    // The first value of the pair belongs to the normal set and the second to the alternate one.
    // The marker check in both rounds shows that the value not chosen is skipped too.
    ResourceFile& file = OpenRecord(RecordWriter().Pair(0x80000, 0x00FF0000, 0x000000FF).Build());
    WidgetBase w;
    EXPECT_TRUE(ReadWidgetRecord(w, file, true));
    EXPECT_EQ(w.GetColor(), alternate ? 0x000000FFu : 0x00FF0000u);
    EXPECT_EQ(file.ReadByte(), 0xAB);
  }
}

TEST_P(WidgetRecordTest, ExtendedBit2ReadsAWordOnlyOnType10) {
  for (uint8_t type : {10, 4}) {
    RecordWriter record;
    // For type 10 the four bytes are the little-endian word 0x1234, of which type10Option is
    // expected to hold only the low byte 0x34. For type 4 the bit is set without data, so a reader
    // that took a word there would swallow the marker.
    record.Type(type).ExtRaw(0x2, type == 10 ? Bytes{0x34, 0x12, 0, 0} : Bytes{});
    ResourceFile& file = OpenRecord(record.Build());
    WidgetBase w;
    EXPECT_TRUE(ReadWidgetRecord(w, file, true));
    EXPECT_EQ(w.type10Option, type == 10 ? 0x34 : 0);
    EXPECT_EQ(file.ReadByte(), 0xAB) << int{type};
  }
}

TEST_P(WidgetRecordTest, IdentityIsAppliedOnlyWhenAsked) {
  ResourceFile& file = OpenRecord(RecordWriter().Id(0x1234).Type(7).Tag(9).Value(5).Build());
  WidgetBase w;
  w.id = 77;
  w.SetType(3);
  // With false, the id, type and tag in the record must not replace the 77, 3 and 0 already in the
  // widget, while an ordinary property such as the value 5 is still stored.
  EXPECT_TRUE(ReadWidgetRecord(w, file, false));
  EXPECT_EQ(w.id, 77u);
  EXPECT_EQ(w.type, 3u);
  EXPECT_EQ(w.tag, 0u);
  EXPECT_EQ(w.GetValue(), 5);
}

TEST_P(WidgetRecordTest, AVariantOverridesOnlyWhatItSets) {
  container_.Record(9, RecordWriter().Id(9).Type(7).Text("base").Value(42).Pair(0x80000, 0xFF112233, 0).Build());
  container_.Record(9, RecordWriter().Text("variant").Build(), 3);
  container_.Open(GetParam());
  WidgetBase w;
  // The base record supplies value and colour, then variant 3 replaces the text alone. The mask
  // checked below is the variant's, so it does not tell which properties came from the base.
  ASSERT_TRUE(LoadWidgetFromResource(w, graphic::kDefaultContainer, 9, 3));
  EXPECT_STREQ(w.GetText(), "variant");
  EXPECT_EQ(w.GetValue(), 42);
  EXPECT_EQ(w.GetColor(), 0xFF112233u);
  EXPECT_EQ(w.propertyMask, 0x20u);  // the variant's mask, and its setter's bit
  EXPECT_EQ(w.id, 9u);
  // The same widget is loaded again, so "base" also shows that the text of the earlier variant
  // does not survive a reload.
  ASSERT_TRUE(LoadWidgetFromResource(w, graphic::kDefaultContainer, 9, 4));  // no such variant: the base alone
  EXPECT_STREQ(w.GetText(), "base");
  EXPECT_FALSE(LoadWidgetFromResource(w, graphic::kDefaultContainer, 10, 3));
  EXPECT_FALSE(LoadWidgetFromResource(w, 0x5555, 9, 3));
  // The last successful load left id 9. A failed one must not keep that old identity, so 0 is
  // expected.
  EXPECT_EQ(w.id, 0u);
}

TEST_P(WidgetRecordTest, TheClassFollowsTheTypeByteWithAndWithoutAnId) {
  for (bool withId : {false, true}) {
    RecordWriter record;
    if (withId) record.Id(0x99);
    record.Type(31).Bitmap("icon1.api");
    ResourceFile& file = OpenRecord(record.Build());
    // Asking for the type code must not use up the record, because CreateWidgetFromRecord reads
    // the same record from the same open file right afterwards.
    EXPECT_EQ(RecordTypeCode(file), 31u) << withId;
    std::unique_ptr<WidgetBase> w = CreateWidgetFromRecord(file);
    ASSERT_TRUE(w);
    EXPECT_NE(dynamic_cast<BitmapBackground*>(w.get()), nullptr) << withId;
    EXPECT_STREQ(w->GetBitmapName(), "icon1.api");
  }
  ResourceFile& file = OpenRecord(RecordWriter().Text("no type").Build());
  EXPECT_EQ(RecordTypeCode(file), 0u);
}

TEST_P(WidgetRecordTest, ShortRecordsCarryOnlyTheirFewFields) {
  // Raw(0x20, {}) sets the mask bit but writes no bytes. If the short reader took a string for it,
  // the sound and value behind it would be misread.
  ResourceFile& file =
      OpenRecord(RecordWriter().Id(3).Type(19).Tag(4).Raw(0x20, {}).Sound("click.wav").Value(-5).Build());
  WidgetBase w;
  EXPECT_TRUE(ReadShortRecord(w, file));
  EXPECT_EQ(w.id, 3u);
  EXPECT_EQ(w.type, 19u);
  EXPECT_EQ(w.windowStart, 0);
  EXPECT_EQ(w.tag, 4u);
  EXPECT_STREQ(w.SoundName()->c_str(), "click.wav");
  EXPECT_EQ(w.GetValue(), -5);
  EXPECT_EQ(w.GetText(), nullptr);  // bit 0x20 carries no data here
  // The bit is still reported in the mask although no text was stored, so a set bit alone does not
  // prove that the widget has a text.
  EXPECT_EQ(w.propertyMask & 0x20, 0x20u);
  EXPECT_EQ(file.ReadByte(), 0xAB);
}

TEST_P(WidgetRecordTest, ClassFieldsAreStoredOnlyByTheirClass) {
  // The same bytes are read twice, once through the factory as a Style and once into a plain
  // WidgetBase. The base reader has to consume the style's words even though it has nowhere to
  // store them.
  const Bytes style = RecordWriter()
                          .Type(15).Word(0x2000, 5).Word(0x4000, 6).Word(0x20000, 0xFFFFFFFF).Word(0x40000, 9)
                          .Word(0x80000, 10).ExtRaw(0x20000, Bytes{1}).Text("after").Build();
  for (bool asStyle : {true, false}) {
    ResourceFile& file = OpenRecord(style);
    std::unique_ptr<WidgetBase> w = asStyle ? CreateWidgetFromRecord(file) : std::make_unique<WidgetBase>();
    // The factory has already read the record when it returns, whereas a widget made by
    // make_unique is still empty and needs its own read.
    if (!asStyle) {
      ASSERT_TRUE(ReadWidgetRecord(*w, file, true));
    }
    ASSERT_TRUE(w);
    EXPECT_EQ(w->type, 15u);
    EXPECT_EQ(w->GetColor(), 0u);  // a style's colour is a field, not a background
    // The cast picks the checks, and the asStyle expectation in each branch makes sure that the
    // factory, and only the factory, produced a Style.
    if (auto* s = dynamic_cast<Style*>(w.get())) {
      EXPECT_TRUE(asStyle);
      EXPECT_EQ(s->Field(0x2000), 5u);
      EXPECT_EQ(s->Field(0x4000), 6u);
      EXPECT_EQ(s->Field(0x20000), 0u);  // negative: not stored
      EXPECT_EQ(s->Field(0x40000), 9u);
      EXPECT_EQ(s->Field(0x80000), 10u);
      EXPECT_EQ(s->flag, 1);
    } else {
      EXPECT_FALSE(asStyle);
    }
    EXPECT_EQ(file.ReadByte(), 0xAB);  // the stream stayed in step either way
  }
  // The extended data are one byte and then two pairs of 32-bit values. Each has its own bit, and
  // together they give 0x2000 + 0x4000 + 0x8000 = 0xE000, the mask checked at the end.
  const Bytes gradient = RecordWriter()
                             .Type(33).Pair(0x200000, 0xFF00FF00, 0).ExtRaw(0x2000, Bytes{1})
                             .ExtRaw(0x4000, Bytes{2, 0, 0, 0, 1, 0, 0, 0}).ExtRaw(0x8000, Bytes{10, 0, 0, 0, 90, 0, 0, 0})
                             .Build();
  ResourceFile& file = OpenRecord(gradient);
  std::unique_ptr<WidgetBase> w = CreateWidgetFromRecord(file);
  auto* g = dynamic_cast<GradientBackground*>(w.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->fill2, 0xFF00FF00u);
  EXPECT_EQ(g->smooth, 1);
  EXPECT_EQ(g->dirX, 2);
  EXPECT_EQ(g->dirY, 1);
  EXPECT_EQ(g->startPercent, 10);
  EXPECT_EQ(g->endPercent, 90);
  EXPECT_EQ(g->extPropertyMask & 0xE000, 0xE000u);
}

// An empty name and a null one are different inputs: the first gives a fixed nonzero id, the
// second 0.
TEST(WidgetNameId, StartsFromItsOwnValue) {
  EXPECT_EQ(WidgetNameId(""), 0x87C7B627u);
  EXPECT_EQ(WidgetNameId(nullptr), 0u);
  EXPECT_NE(WidgetNameId("all"), WidgetNameId("FAV"));
}

// Counts that the block cannot hold fail the record; bindings stay inside.
TEST_P(WidgetRecordTest, MalformedCountsFailTheRecord) {
  struct Case {
    const char* what;
    Bytes record;
  };
  // Each case announces more data than follows. The second claims three children but holds one id,
  // and the third has two bindings, which need 2 * 3 = 6 table entries, but only five are present.
  const Case cases[] = {
      {"ten-byte record asking for 4 billion children", RecordWriter().Raw(0x8, Bytes{0xFF, 0xFF, 0xFF, 0xFF}).Build()},
      {"children past the block", RecordWriter().Raw(0x8, Bytes{3, 0, 0, 0, 1, 0, 0, 0}).Build()},
      {"more events than the table holds", RecordWriter().Events(2, {1, 2, 0, 0, 0}).Build()},
      {"event table past the block", RecordWriter().Raw(0x4, Bytes{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x0F}).Build()},
  };
  for (const Case& c : cases) {
    ResourceFile& file = OpenRecord(c.record);
    WidgetBase w;
    EXPECT_FALSE(ReadWidgetRecord(w, file, true)) << c.what;
  }
}

TEST_P(WidgetRecordTest, ArgumentStartsPastTheTableStayInsideIt) {
  // Two bindings; the second's start points far beyond the data area.
  ResourceFile& file = OpenRecord(RecordWriter().Events(2, {11, 22, 1, 2, 0, 0x7FFFFFFF, 5, 6}).Build());
  WidgetBase w;
  ASSERT_TRUE(ReadWidgetRecord(w, file, true));
  uint32_t start = 0, count = 0;
  // The two bindings take up 2 * 3 = 6 entries, so the arguments begin at entry 6. Offset 0 keeps
  // binding 0 there, and the rest of the eight-entry table, 8 - 6 = 2, is its count.
  ASSERT_TRUE(w.BindingArguments(0, &start, &count));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(count, 2u);
  ASSERT_TRUE(w.BindingArguments(1, &start, &count));
  // Only the sum is checked: the huge start must be pulled back so that the range ends exactly at
  // the table's end.
  EXPECT_EQ(start + count, w.eventTableLength);
  EXPECT_FALSE(w.BindingArguments(2, &start, &count));
}

TEST_P(WidgetRecordTest, TruncatedRecordsEndAtTheBlock) {
  const Bytes full = RecordWriter()
                         .Id(5).Type(33).Text("abc").Position(3, 4).Pair(0x200000, 1, 2)
                         .Margins(1, 2, 3, 4).Edges(1, 0, 1, 0).Build();
  for (size_t keep = 1; keep < full.size(); ++keep) {
    // This bypasses OpenRecord on purpose. A marker byte would lie behind the cut and be read as
    // part of the record.
    container_.Record(7, widget_records::Truncated(full, keep));
    ResourceFile& file = container_.Open(GetParam());
    ASSERT_TRUE(file.OpenBlock(7, 0xFFFFFFFF, 0xFFFFFFFF));
    // Whether a cut record still yields a widget is left open; the test asks only that reading
    // stops at the end of the block.
    std::unique_ptr<WidgetBase> w = CreateWidgetFromRecord(file);
    EXPECT_LT(file.BytesLeft(), 4u) << keep;  // at most a value that would cross the end stays
  }
}

TEST_P(WidgetRecordTest, CyclicChildrenAreVisitedOnce) {
  const uint32_t root = WidgetNameId("root");
  container_.Record(root, RecordWriter().Id(root).Children({2, 3}).Build());
  container_.Record(2, RecordWriter().Id(2).Children({root, 3}).Build());
  container_.Record(3, RecordWriter().Id(3).Children({2, 0, 4}).Build());
  container_.Record(4, RecordWriter().Id(4).Build());  // after a 0: never reached
  container_.Open(GetParam());
  // The walk goes depth first: root reaches 2, and 2 skips root and reaches 3 before root's own
  // second child is tried. That is why the parent of 3 is 2 and not root.
  WidgetTreeIndex tree("set", graphic::kDefaultContainer, 0, "root");
  // The three entries are root, 2 and 3, so the root has an entry of its own.
  EXPECT_EQ(tree.Parents().size(), 3u);
  EXPECT_EQ(tree.Parents().at(2), root);
  EXPECT_EQ(tree.Parents().at(3), 2u);
  std::vector<uint32_t> leaves;
  // 3 counts as a leaf because its only child before the 0 is 2, which has already been visited.
  EXPECT_EQ(tree.GetLeaves(leaves), std::vector<uint32_t>({3}));
}

// GoogleTest runs the TEST_P bodies only through an instantiation like this one. The lambda gives
// the two runs readable name endings.
INSTANTIATE_TEST_SUITE_P(Modes, WidgetRecordTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mapped" : "Stream"; });

} // namespace
} // namespace ostrellib::ui::testing

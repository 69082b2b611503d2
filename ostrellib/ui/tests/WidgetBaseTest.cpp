// The widget base: handler texts, copying from templates, backgrounds shared
// and owned, the visible window and removing children, drawing by state,
// resources and localisation.
#include <gtest/gtest.h>

#include <memory>

#include "ostrellib/core/Crc32OfString.h"
#include "ostrellib/core/TextTable.h"
#include "ostrellib/graphic/Image.h"
#include "ostrellib/graphic/ImageCache.h"
#include "ostrellib/ui/Backgrounds.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/tests/WidgetFixture.h"
#include "tests/display/RecordingPainter.h"

namespace ostrellib::ui::testing {
namespace {

using display_testing::RecordingPainter;

// Copies a binding's arguments out of the event table. BindingArguments reports where they start,
// counted in words from the table's beginning, and how many there are.
std::vector<uint32_t> Arguments(const WidgetBase& w, uint32_t binding) {
  uint32_t start = 0, count = 0;
  w.BindingArguments(binding, &start, &count);
  return std::vector<uint32_t>(w.EventTable() + start, w.EventTable() + start + count);
}

// A widget with one binding of action 0 whose handler text id is `textId`.
void AddHandler(WidgetBase& w, uint32_t textId) {
  // Action 0 marks a binding whose single argument is a text id, to be resolved later. The new
  // binding is the last one, hence eventCount - 1 below. EventTable gives read access, so the id
  // is written through a cast.
  w.AddEvent(0, 0, 1);
  uint32_t start = 0, count = 0;
  w.BindingArguments(w.eventCount - 1, &start, &count);
  const_cast<uint32_t*>(w.EventTable())[start] = textId;
}

// An optional prefix in brackets chooses the event code, then come the action and its arguments,
// split at semicolons and stored as CRC-32 values. Prefixes are case-sensitive: [mouseup] is still
// cut off but leaves code 0. In "go;a;b" two arguments are counted, yet the one-letter "a" is not
// split off, so "a;b" is hashed as one and the second slot stays 0.
TEST(WidgetEvents, HandlerTextsResolveIntoBindings) {
  struct Case {
    const char* text;
    uint32_t action;
    uint32_t code;
    std::vector<uint32_t> arguments;
  };
  const Case cases[] = {
      {"[MOUSEUP]go;ab;cd", Crc32OfString("go"), 2, {Crc32OfString("ab"), Crc32OfString("cd")}},
      {"[MOUSEUP]go;a;b", Crc32OfString("go"), 2, {Crc32OfString("a;b"), 0}},
      {"go;ab", Crc32OfString("go"), 0, {Crc32OfString("ab")}},
      {"[DLGINIT]start", Crc32OfString("start"), 3, {}},
      {"[mouseup]go", Crc32OfString("go"), 0, {}},
      {"]x[go", Crc32OfString("]x[go"), 0, {}},
  };
  for (const Case& c : cases) {
    WidgetBase source, target;
    source.AddEvent(0x55, 1, 1);  // an ordinary binding is copied as it is
    AddHandler(source, 700);
    HandlerTexts texts;
    texts.ids = {700};
    texts.texts = {Astring(c.text)};
    WidgetBase::ResolveEventTexts(target, source, texts);
    ASSERT_EQ(target.eventCount, 2u) << c.text;
    // With two bindings, words 0 and 1 hold the actions and words 2 and 3 the codes, so word 3 is
    // the resolved handler's code. The ordinary binding keeps its place in front.
    EXPECT_EQ(target.EventTable()[0], 0x55u);
    EXPECT_EQ(target.EventTable()[1], c.action) << c.text;
    EXPECT_EQ(target.EventTable()[3], c.code) << c.text;
    EXPECT_EQ(Arguments(target, 1), c.arguments) << c.text;
  }
  WidgetBase source, target;
  AddHandler(source, 701);
  WidgetBase::ResolveEventTexts(target, source, HandlerTexts{});
  EXPECT_EQ(target.eventCount, 0u);  // no text: the binding is dropped
}

// The table holds one action, one code and one further word per event, then the arguments. A lone
// event has its arguments at words 3 and 4; with three events those words hold codes and the
// arguments begin after word 8, so AddEvent has to move them. The length is 3 * 3 + (2 + 1 + 0) =
// 12.
TEST(WidgetEvents, AddEventKeepsEarlierArguments) {
  WidgetBase w;
  w.AddEvent(1, 1, 2);
  const_cast<uint32_t*>(w.EventTable())[3] = 10;
  const_cast<uint32_t*>(w.EventTable())[4] = 11;
  w.AddEvent(2, 2, 1);
  w.AddEvent(3, 4, 0);
  EXPECT_EQ(w.eventCount, 3u);
  EXPECT_EQ(w.eventTableLength, 3u * 3 + 3);
  EXPECT_EQ(Arguments(w, 0), std::vector<uint32_t>({10, 11}));
  EXPECT_EQ(Arguments(w, 1), std::vector<uint32_t>({0}));
  EXPECT_EQ(Arguments(w, 2), std::vector<uint32_t>());
  EXPECT_EQ(w.EventTable()[5], 4u);  // codes follow the actions
}

// Adding an event with action 0 sets bit 0x0080 of the localised mask, and CopyFrom then leaves
// the table out: it holds text ids, which ResolveEventTexts has to turn into bindings. The plain
// table is copied at once.
TEST(WidgetCopy, ALocalisedEventTableIsNotCopied) {
  WidgetBase localised, plain;
  AddHandler(localised, 9);
  EXPECT_NE(localised.localisedMask & 0x0080, 0);
  plain.AddEvent(5, 2, 0);
  WidgetBase a, b;
  a.CopyFrom(1, localised);
  b.CopyFrom(2, plain);
  EXPECT_EQ(a.eventCount, 0u);
  EXPECT_EQ(b.eventCount, 1u);
  EXPECT_EQ(b.id, 2u);
}

TEST(WidgetCopy, TemplatesLendTheirBorrowedBackgroundsAndCopyTheirOwnColours) {
  // Declared before the widgets that borrow it, so it is destroyed after them.
  SolidBackground shared;
  WidgetBase source;
  source.BorrowBackground(WidgetBase::kPressedSlot, &shared);
  source.SetColor(0xFF00FF00);
  source.SetText("label", false);
  source.SetValue(3, true);  // localised: not copied
  WidgetBase copy;
  copy.CopyFrom(4, source);
  EXPECT_EQ(copy.BackgroundAt(WidgetBase::kPressedSlot), &shared);
  // The source owns the background that SetColor made, so the copy gets one of its own with the
  // same colour. Sharing the pointer would leave two owners.
  EXPECT_NE(copy.BackgroundAt(WidgetBase::kNormal), source.BackgroundAt(WidgetBase::kNormal));
  EXPECT_EQ(copy.GetColor(), 0xFF00FF00u);
  EXPECT_STREQ(copy.GetText(), "label");
  EXPECT_EQ(copy.GetValue(), 0);
}

// SetColor writes into a solid background even when it is borrowed, so other borrowers change
// colour too. A bitmap has no fill to set, so the slot gets a new solid background owned by the
// widget, and the borrowed bitmap is left to its owner.
TEST(WidgetBackgrounds, SetColorOnSharedSolidAndBorrowedBitmap) {
  SolidBackground sharedSolid;
  WidgetBase a;
  a.BorrowBackground(WidgetBase::kNormal, &sharedSolid);
  a.SetColor(0xFF123456);
  EXPECT_EQ(sharedSolid.fill, 0xFF123456u);  // the shared background itself changes
  EXPECT_EQ(a.BackgroundAt(WidgetBase::kNormal), &sharedSolid);

  BitmapBackground sharedBitmap;
  WidgetBase b;
  b.BorrowBackground(WidgetBase::kNormal, &sharedBitmap);
  b.SetColor(0xFF654321);
  EXPECT_NE(b.BackgroundAt(WidgetBase::kNormal), &sharedBitmap);  // sharedBitmap stays alive (on the stack)
  EXPECT_FALSE(b.BackgroundBorrowed(WidgetBase::kNormal));
  EXPECT_EQ(b.GetColor(), 0xFF654321u);
  EXPECT_EQ(b.propertyMask & 0x80000, 0x80000u);
}

// Asking a background for something its kind lacks gives an empty answer: colour 0 from a bitmap,
// a null name from a solid one. The normal slot still holds the bitmap at the end, so
// HasBitmapBackground is true although the pressed state shows a solid colour.
TEST(WidgetBackgrounds, OperationsActOnlyOnTheirKind) {
  WidgetBase w;
  w.SetBitmapName("pic01.api", false);
  EXPECT_EQ(w.GetColor(), 0u);
  EXPECT_STREQ(w.GetBitmapName(), "pic01.api");
  w.SetPressedColor(0xFF0000FF);
  EXPECT_EQ(w.GetPressedColor(), 0xFF0000FFu);
  EXPECT_EQ(w.GetPressedBitmapName(), nullptr);
  w.flags |= WidgetBase::kPressed;
  EXPECT_EQ(w.GetStateColor(), 0xFF0000FFu);
  EXPECT_TRUE(w.HasBitmapBackground());
}

// The window is a start and a count over the child list, taken round its end. Pushing back shows
// child 0; pushing front moves the start from 0 to 2; pushing back again shows (2 + 2) % 3 = 1. A
// push that cannot be done returns 0. Pops move the start on from 2 to 0 and 1, and the emptied
// window goes back to 0.
TEST(WidgetWindow, PushAndPopKeepTheWindowInsideTheList) {
  WidgetBase w;
  w.SetType(19);
  for (uint32_t id : {10, 11, 12}) w.AddChild(id);
  EXPECT_EQ(w.WindowPushBack(), 10u);
  EXPECT_EQ(w.WindowPushFront(), 12u);  // wraps to the end
  EXPECT_EQ(w.WindowPushBack(), 11u);
  EXPECT_EQ(w.windowCount, 3);
  EXPECT_EQ(w.WindowPushFront(), 0u);  // full: nothing changes
  EXPECT_EQ(w.windowStart, 2);
  EXPECT_EQ(w.WalkChildren(), std::vector<uint32_t>({12, 10, 11}));
  w.WindowPopFront();
  w.WindowPopFront();
  w.WindowPopFront();
  EXPECT_EQ(w.windowCount, 0);
  EXPECT_EQ(w.windowStart, 0);
  WidgetBase plain;
  plain.AddChild(1);
  EXPECT_EQ(plain.WindowPushBack(), 0u);  // no window
}

// The window is set directly on five children. Start 3 and count 3 shows 13, 14 and, wrapped, 10.
// Removing 10 shifts the later children down by one, so the start drops to 2 and the count to 2,
// and 13 and 14 stay visible.
TEST(WidgetWindow, RemovingChildrenKeepsTheWindowInsideTheList) {
  struct Case {
    int32_t start, count;
    uint32_t removed;
    std::vector<uint32_t> walk;
  };
  const Case cases[] = {
      {3, 2, 14, {13}},            // the last child in the window
      {3, 2, 10, {13, 14}},        // before the window: its start moves down
      {3, 3, 10, {13, 14}},        // in the wrapped part
      {0, 1, 10, {}},              // the window's only child
      {4, 1, 14, {}},              // the start falls off the end
  };
  for (const Case& c : cases) {
    WidgetBase w;
    w.SetType(24);
    for (uint32_t id : {10, 11, 12, 13, 14}) w.AddChild(id);
    w.windowStart = c.start;
    w.windowCount = c.count;
    w.RemoveChild(c.removed);
    // With no children left the start still has to be 0, hence the lower limit of 1.
    EXPECT_LT(w.windowStart, static_cast<int32_t>(std::max(w.childCount, 1u))) << c.removed;
    EXPECT_LE(w.windowCount, static_cast<int32_t>(w.childCount));
    EXPECT_EQ(w.WalkChildren(), c.walk) << c.start << "/" << c.removed;
  }
  WidgetBase w;
  w.SetType(19);
  w.AddChild(1);
  w.WindowPushBack();
  w.RemoveChild(1);
  EXPECT_EQ(w.childCount, 0u);
  EXPECT_EQ(w.windowStart, 0);
  EXPECT_EQ(w.windowCount, 0);
  EXPECT_TRUE(w.WalkChildren().empty());
}

TEST(WidgetDrawing, TheStateChoosesTheBackgroundAndType26DrawsNone) {
  RecordingPainter painter;
  const ScreenRect area{10, 20, 110, 60}, clip{0, 0, 800, 480};
  WidgetBase w;
  w.SetColor(0xFF000001);
  w.SetPressedColor(0xFF000002);
  w.SetDisabledColor(0xFF000003);
  w.Draw(painter, area, clip);
  w.flags |= WidgetBase::kPressed;
  w.Draw(painter, area, clip);
  // The pressed flag is still set, so the third line shows that disabled wins over pressed.
  w.SetEnabled(0, false);
  w.Draw(painter, area, clip);
  ASSERT_EQ(painter.Log().size(), 3u);
  EXPECT_EQ(painter.Log()[0], "FillRect 10,20,110,60 fill=FF000001 width=0 border=00000000 clip=0,0,800,480 edges=TBLR");
  EXPECT_NE(painter.Log()[1].find("fill=FF000002"), std::string::npos);
  EXPECT_NE(painter.Log()[2].find("fill=FF000003"), std::string::npos);
  painter.Clear();
  w.SetType(26);
  w.Draw(painter, area, clip);
  EXPECT_TRUE(painter.Log().empty());
  WidgetBase bare;
  bare.Draw(painter, area, clip);
  EXPECT_TRUE(painter.Log().empty());
}

// A missing picture does not make LoadResources fail, as icon_gone shows, but an unknown container
// or a missing sound does. The normal picture also gives the widget its size, 6 by 4.
TEST(WidgetResources, LoadResourcesFromTheContainerAndLocalise) {
  TestContainer container;
  container.Picture("icon_home", SolidPicture(6, 4));
  container.Open(true);
  graphic::ImageCache cache;
  // The widgets load into this local cache. The previous one is put back before the local one is
  // destroyed, and the inner block makes the widgets release their images before the counts are
  // checked.
  graphic::ImageCache* previous = graphic::SetImageCache(&cache);
  {
    WidgetBase w;
    w.SetBitmapName("icon_home", false);
    w.SetPressedBitmapName("icon_gone", false);
    EXPECT_TRUE(w.HasUnloadedResources());
    EXPECT_TRUE(w.LoadResources(graphic::kDefaultContainer));
    EXPECT_EQ(w.width, 6);
    EXPECT_EQ(w.sizeSpecHeight, 4);
    ASSERT_NE(w.GetNormalImage(), nullptr);
    EXPECT_EQ(w.GetNormalImage()->refCount, 1u);
    EXPECT_FALSE(w.LoadResources(0x1234));  // no such container

    WidgetBase shortName;
    shortName.SetBitmapName("abcd", false);  // four characters never load
    EXPECT_FALSE(shortName.HasUnloadedResources());
    EXPECT_TRUE(shortName.LoadResources(graphic::kDefaultContainer));
    EXPECT_EQ(shortName.GetNormalImage(), nullptr);

    WidgetBase sound;
    sound.SetSoundName("missing.wav", false);
    EXPECT_FALSE(sound.LoadResources(graphic::kDefaultContainer));
  }
  // The widgets gave their images back when they went.
  EXPECT_EQ(cache.StillCount(), 0u);
  EXPECT_EQ(cache.TotalBytes(), 0u);
  graphic::SetImageCache(previous);

  WidgetBase source, target;
  source.SetBitmapName("key_bitmap", true);
  source.SetSoundName("key_sound", true);
  TextTable parsed;
  // The first line gives the number of columns, then come two keys and one row of two texts. Row 0
  // thus translates key_bitmap to local.api, while key_sound has no column.
  const std::string text = "2\nkey_bitmap\nother\nlocal.api\nx\n";
  parsed.Parse(Astring(text.c_str()));
  ASSERT_EQ(parsed.Count(), 1);
  EXPECT_TRUE(WidgetBase::Localise(target, source, parsed.Row(0)));
  EXPECT_STREQ(target.GetBitmapName(), "local.api");
  EXPECT_STREQ(target.SoundName()->c_str(), "");  // no translation: empty
  EXPECT_EQ(target.localisedMask, 0);
}

} // namespace
} // namespace ostrellib::ui::testing

// The control set's cache: record look-up with screen overlays, the shared
// handler entry, the id index, temporary ids and the settings bindings.
#include "ostrellib/ui/ControlSet.h"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "ostrellib/core/Aini.h"
#include "ostrellib/core/ConfigFile.h"
#include "ostrellib/ui/tests/ControlSetFixture.h"
#include "tests/support/ProgramEnvironment.h"
#include "tests/support/TempFolder.h"

namespace ostrellib::ui::testing {
namespace {

constexpr uint32_t kA = 0x100, kB = 0x200, kScreen1 = 0x1001, kScreen2 = 0x1002;

class ControlSetCacheTest : public ControlSetFixture {};

TEST_F(ControlSetCacheTest, ASecondLoadForTheSameScreenKeyReturnsTheCachedEntry) {
  container_.Record(kA, Box(kA));
  ResourceFile& file = Open();
  AcsBlok* first = set_.Load(&file, kA, 0, false, false);
  ASSERT_NE(first, nullptr);
  const uint32_t memory = set_.MemoryInUse();
  // A change the record does not hold survives: nothing was read again.
  first->widget->value = 77;
  AcsBlok* second = set_.Load(&file, kA, 0, false, false);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->widget->value, 77);
  EXPECT_EQ(set_.MemoryInUse(), memory);
  EXPECT_EQ(set_.Count(), 1u);
}

TEST_F(ControlSetCacheTest, AnotherScreenReloadsWithItsOverlayAndCountsMemoryOnce) {
  container_.Record(kA, RecordWriter().Id(kA).Type(8).Value(1).Text("base").Build());
  container_.Overlay(kA, 0xFFFFFFFF, kScreen2, RecordWriter().Value(7).Build());
  ResourceFile& file = Open();
  set_.screenKey = kScreen1;
  AcsBlok* entry = set_.Load(&file, kA, 0, false, false);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->widget->value, 1);
  EXPECT_EQ(entry->screenKey, static_cast<int32_t>(kScreen1));

  set_.screenKey = kScreen2;
  EXPECT_EQ(set_.Load(&file, kA, 0, false, false), entry);
  EXPECT_EQ(entry->widget->value, 7);
  EXPECT_STREQ(entry->widget->GetText(), "base");
  EXPECT_EQ(entry->screenKey, static_cast<int32_t>(kScreen2));
  const uint32_t counted = set_.MemoryInUse();
  set_.MemoryUsage();  // recomputes from the widgets
  EXPECT_EQ(set_.MemoryInUse(), counted);

  set_.screenKey = kScreen1;
  set_.Load(&file, kA, 0, false, false);
  EXPECT_EQ(entry->widget->value, 1);
  EXPECT_EQ(set_.Count(), 1u);
}

TEST_F(ControlSetCacheTest, SharedHandlersLiveInOneEntryFoundByEveryRequestedId) {
  // Type 1 widgets carry flag 0x0004.
  container_.Record(kA, RecordWriter().Id(kA).Type(1).Value(3).Build());
  container_.Record(kB, RecordWriter().Id(kB).Type(1).Text("second").Build());
  ResourceFile& file = Open();
  AcsBlok* a = set_.Load(&file, kA, 0, false, false);
  AcsBlok* b = set_.Load(&file, kB, 0, false, false);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(set_.Count(), 1u);
  EXPECT_EQ(a->widget->id, ActrlSez::kSharedHandlerId);
  EXPECT_EQ(set_.FindById(ActrlSez::kSharedHandlerId), a);
  EXPECT_EQ(set_.FindById(kA), a);
  EXPECT_EQ(set_.FindById(kB), a);
  // The second record was applied over the first.
  EXPECT_EQ(a->widget->value, 3);
  EXPECT_STREQ(a->widget->GetText(), "second");
}

TEST_F(ControlSetCacheTest, MissingOrBrokenRecordsAreNotCached) {
  container_.Record(kB, widget_records::Truncated(RecordWriter().Id(kB).Type(8).Children({1, 2, 3}).Build(), 17));
  ResourceFile& file = Open();
  EXPECT_EQ(set_.Load(&file, kA, 0, false, false), nullptr);
  EXPECT_EQ(set_.Load(&file, kB, 0, false, false), nullptr);
  EXPECT_EQ(set_.Load(nullptr, kA, 0, false, false), nullptr);
  EXPECT_EQ(set_.Count(), 0u);
  EXPECT_EQ(set_.IndexCount(), 0u);
  EXPECT_EQ(set_.MemoryInUse(), 0u);
}

TEST_F(ControlSetCacheTest, TemporaryIdsCountDownFromTheTop) {
  EXPECT_EQ(set_.FreeTemporaryId(), 0xFFFFFFFEu);
  Open();
  AcsBlok* made = set_.CreateWidgetEntry(8);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->widget->id, 0xFFFFFFFEu);
  EXPECT_EQ(made->keep, 1);
  EXPECT_EQ(set_.FreeTemporaryId(), 0xFFFFFFFDu);
  EXPECT_EQ(set_.CreateWidgetEntry(8)->widget->id, 0xFFFFFFFDu);
  EXPECT_TRUE(set_.DeleteSubtree(0xFFFFFFFEu));
  EXPECT_EQ(set_.FreeTemporaryId(), 0xFFFFFFFEu);
  EXPECT_EQ(set_.MemoryInUse(), set_.FindById(0xFFFFFFFDu)->widget->GetByteSize());
}

TEST_F(ControlSetCacheTest, TheIndexKeepsIdsSortedAndUniqueAndGrowsBySixteen) {
  AcsBlok* any = set_.CreateWidgetEntry(8);  // indexed under its own id too
  for (uint32_t id = 40; id > 0; --id) set_.IndexInsert(id * 3, any);
  EXPECT_EQ(set_.IndexCount(), 41u);
  EXPECT_EQ(set_.IndexCapacity(), 48u);
  set_.IndexInsert(30, nullptr);
  EXPECT_EQ(set_.IndexCount(), 41u);
  EXPECT_EQ(set_.FindById(30), nullptr);
  EXPECT_EQ(set_.FindById(33), any);
  set_.IndexRemove(33);
  set_.IndexRemove(34);
  EXPECT_EQ(set_.FindById(33), nullptr);
  EXPECT_EQ(set_.IndexCount(), 40u);
}

TEST_F(ControlSetCacheTest, AWidgetTheSetMadeStepsAsideForALoadedOne) {
  container_.Record(kA, Box(kA));
  ResourceFile& file = Open();
  AcsBlok* made = set_.CreateWidgetEntry(8);
  const uint32_t temporary = made->widget->id;
  set_.IndexRemove(temporary);
  made->widget->id = kA;
  set_.IndexInsert(kA, made);
  AcsBlok* loaded = set_.Load(&file, kA, 0, false, false);
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded, made);
  EXPECT_EQ(set_.FindById(kA), loaded);
  EXPECT_NE(made->widget->id, kA);
  EXPECT_EQ(set_.FindById(made->widget->id), made);
}

TEST_F(ControlSetCacheTest, SubtreesLoadWithTheirCompanionsAndEventTargets) {
  constexpr uint32_t kChild = 0x300, kCompanion = 0x400, kAction = 0x500, kArgument = 0x600, kChained = 0x700;
  container_.Record(kA, RecordWriter().Id(kA).Type(8).Children({kChild, 0x999}).Companion1(kCompanion).Build());
  container_.Record(kChild, Box(kChild));
  container_.Record(kCompanion, Box(kCompanion));
  container_.Record(kAction, RecordWriter().Id(kAction).Type(2).Build());
  container_.Record(kArgument, Box(kArgument));
  container_.Record(kChained, Box(kChained));
  ResourceFile& file = Open();
  AcsBlok* entry = set_.Load(&file, kA, 0, false, false);
  ASSERT_NE(entry, nullptr);
  entry->widget->flags |= WidgetBase::kDisabled;
  auto bind = [](WidgetBase& w, uint32_t action, uint32_t argument) {
    w.AddEvent(action, 1, 1);
    uint32_t start = 0, count = 0;
    ASSERT_TRUE(w.BindingArguments(w.eventCount - 1, &start, &count));
    const_cast<uint32_t*>(w.EventTable())[start] = argument;
  };
  bind(*entry->widget, kAction, kArgument);
  set_.LoadSubtree(&file, *entry);
  for (uint32_t id : {kChild, kCompanion, kAction, kArgument}) {
    SCOPED_TRACE(id);
    ASSERT_NE(W(id), nullptr);
  }
  EXPECT_EQ(W(kChild)->parentId, kA);
  EXPECT_NE(W(kChild)->flags & WidgetBase::kDisabled, 0u) << "loaded widgets take their loader's Disabled flag";
  EXPECT_NE(W(kCompanion)->flags & WidgetBase::kDisabled, 0u);
  EXPECT_EQ(W(0x999), nullptr) << "a child without a record is skipped";

  // A type-2 target with bindings of its own is walked in turn.
  bind(*W(kAction), kChained, kA);
  set_.PreloadEventTargets(&file, *entry, 0);
  EXPECT_NE(W(kChained), nullptr);
  // The set's own records come on top of its widgets.
  const uint32_t widgets = set_.MemoryInUse();
  EXPECT_GE(set_.MemoryUsage(), widgets + set_.Count() * sizeof(AcsBlok) + sizeof(ActrlSez));
}

TEST_F(ControlSetCacheTest, IdleSoundsAreDroppedAndTheLargestClipReleased) {
  Bytes clip(4 + 4000, 0x11);
  container_.Picture("chime.wav", clip);
  container_.Record(kA, RecordWriter().Id(kA).Type(6).Sound("chime.wav").Build());
  container_.Record(kScreen1, Screen(kScreen1, {kB}));
  container_.Record(kB, RecordWriter().Id(kB).Type(8).Sound("chime.wav").Build());
  Open();
  ASSERT_NE(set_.LoadWidget(kA, 0), nullptr);
  set_.ShowScreen(kScreen1, 0);
  ASSERT_NE(W(kA)->SoundClip(), nullptr);
  ASSERT_NE(W(kB)->SoundClip(), nullptr);
  // Only the clip outside the shown screen counts.
  EXPECT_EQ(set_.ShrinkSounds(false), 4000u);
  EXPECT_NE(W(kA)->SoundClip(), nullptr);
  EXPECT_EQ(set_.ShrinkSounds(true), 4000u);
  EXPECT_EQ(W(kA)->SoundClip(), nullptr);
  EXPECT_NE(W(kB)->SoundClip(), nullptr);
  EXPECT_EQ(set_.ShrinkSounds(true), 0u);
  const uint32_t counted = set_.MemoryInUse();
  set_.MemoryUsage();
  EXPECT_EQ(set_.MemoryInUse(), counted);

  EXPECT_FALSE(set_.DropIdleSounds()) << "loaded sounds are not the set's own";
  AcsBlok* made = set_.CreateWidgetEntry(6);
  const uint32_t madeId = made->widget->id;
  EXPECT_TRUE(set_.DropIdleSounds());
  EXPECT_EQ(set_.FindById(madeId), nullptr);
  EXPECT_EQ(set_.MemoryInUse(), counted);
}

TEST_F(ControlSetCacheTest, ChangeIdRenamesAWidgetForItsParentChildrenAndCompanions) {
  Open();
  WidgetBase& parent = *set_.CreateWidgetEntry(8)->widget;
  AcsBlok* entry = set_.CreateWidgetEntry(8);
  WidgetBase& child = *set_.CreateWidgetEntry(8)->widget;
  WidgetBase& companion = *set_.CreateWidgetEntry(8)->widget;
  WidgetBase& w = *entry->widget;
  const uint32_t oldId = w.id;
  parent.AddChild(0x42);
  parent.AddChild(oldId);
  w.parentId = parent.id;
  w.AddChild(child.id);
  w.companionId2 = companion.id;
  w.propertyMask = 0;
  set_.ChangeId(*entry, 0x1234);
  EXPECT_EQ(w.id, 0x1234u);
  EXPECT_EQ(parent.ChildIds()[1], 0x1234u);
  EXPECT_EQ(parent.ChildIds()[0], 0x42u);
  EXPECT_EQ(child.parentId, 0x1234u);
  EXPECT_EQ(companion.parentId, 0x1234u);
  EXPECT_NE(w.propertyMask & 0x1u, 0u);
}

// Settings bindings read and write a real settings file.
class ControlSetIniTest : public ControlSetFixture {
protected:
  ControlSetIniTest() {
    program_.SetProgramPath(temp_ / "program/lmv");
    program_.UseSettingsFile(temp_ / "settings.ini");
  }
  void WriteSettings(const std::string& text) {
    std::ofstream(temp_ / "settings.ini") << text;
    ASSERT_TRUE(GetConfigIni()->Load());
  }
  std::string SavedSettings() {
    EXPECT_TRUE(GetConfigIni()->Save());
    std::ifstream in(temp_ / "settings.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  lmv::testing::TempFolder temp_;
  lmv::testing::ProgramEnvironment program_;
};

TEST_F(ControlSetIniTest, BindingsOfValuesAndSwitches) {
  WriteSettings("[Map]\nZoom=12\nNight=1\nDay=0\n");
  struct Case {
    const char* name;
    uint32_t type;
    const char* text;
    int32_t value;
    int32_t wantValue;
    bool wantChanged;
  } cases[] = {
      {"value from the file", 3, "INI:[Map]Zoom", 5, 12, false},
      {"no closing bracket is no binding", 3, "INI:[MapZoom", 5, 5, false},
      {"no prefix is no binding", 3, "[Map]Zoom", 5, 5, false},
      {"switch turned on", 24, "INI:[Map]Night", 0, 1, true},
      {"switch turned off", 24, "INI:[Map]Day", 1, 0, true},
      {"switch already as the file says", 24, "INI:[Map]Night", 1, 1, false},
      {"a switch without a binding keeps whether it is set", 24, "plain", 9, 1, false},
      {"other types are left alone", 8, "INI:[Map]Zoom", 5, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WidgetBase w;
    w.SetType(c.type);
    w.SetText(c.text, false);
    w.value = c.value;
    EXPECT_EQ(set_.BindIni(w), c.wantChanged);
    EXPECT_EQ(w.value, c.wantValue);
    EXPECT_STREQ(w.GetText(), c.text);
  }
  // A localisation key is never a binding.
  WidgetBase key;
  key.SetType(3);
  key.SetText("INI:[Map]Zoom", true);
  key.value = 5;
  set_.BindIni(key);
  EXPECT_EQ(key.value, 5);
}

TEST_F(ControlSetIniTest, AValueBindingToAMissingKeyWritesTheWidgetsValue) {
  WriteSettings("[Map]\nZoom=12\n");
  container_.Record(kA, RecordWriter().Id(kA).Type(3).Text("INI:[Sound]Volume").Value(42).Build());
  ResourceFile& file = Open();
  AcsBlok* entry = set_.Load(&file, kA, 0, false, false);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->widget->value, 42);
  EXPECT_STREQ(entry->widget->GetText(), "INI:[Sound]Volume");
  const std::string saved = SavedSettings();
  EXPECT_NE(saved.find("[Sound]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Volume"), std::string::npos) << saved;
  EXPECT_NE(saved.find("42"), std::string::npos) << saved;
  EXPECT_NE(saved.find("Zoom"), std::string::npos) << saved;
}

} // namespace
} // namespace ostrellib::ui::testing

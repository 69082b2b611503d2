/*
 * Runs one fuzz input through the record reader and the code that works on loaded widgets. The
 * input is split into three records, written as a temporary container file and opened twice,
 * mapped and unmapped. Each pass installs its own configuration, then tries creation, the short
 * record, the tree index, layout and drawing, and last a control set. The configuration, widget
 * lookup and screen size are global state pointing at or set for locals of a pass, so each step
 * puts them back before those locals go away.
 */
#include "ostrellib/ui/fuzz/WidgetRecordFuzzInput.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "ostrellib/core/TextTable.h"
#include "ostrellib/files/ResourceFile.h"
#include "ostrellib/graphic/DisplaySettings.h"
#include "ostrellib/ui/ControlSet.h"
#include "ostrellib/ui/WidgetBase.h"
#include "ostrellib/ui/WidgetEnvironment.h"
#include "ostrellib/ui/WidgetLayout.h"
#include "ostrellib/ui/WidgetRecordReader.h"
#include "ostrellib/ui/WidgetTreeIndex.h"
#include "tests/display/RecordingPainter.h"
#include "tests/maps/ArchiveFixtures.h"

namespace ostrellib::ui::fuzz {
namespace {

// The process id keeps parallel fuzzers apart, and the serial keeps apart the inputs of one
// process.
std::string FuzzPath() {
  static std::atomic<int> serial{0};
  const char* base = std::getenv("TMPDIR");
  return std::string(base != nullptr ? base : "/tmp") + "/lmv_widgetfuzz_" + std::to_string(getpid()) + "_" +
         std::to_string(serial++) + ".res";
}

// Widgets of the container by id, loaded on first use.
class FuzzLookup : public WidgetLookup {
public:
  WidgetBase* Find(uint32_t id) override { return Create(id); }
  WidgetBase* Create(uint32_t id) override {
    auto found = widgets_.find(id);
    if (found != widgets_.end()) return found->second.get();
    auto widget = std::make_unique<WidgetBase>();
    // Eight widgets at most are kept, which bounds the work when records name many ids. A failed
    // load is not remembered, so the same id is tried again on the next call.
    if (widgets_.size() >= 8 || !Load(*widget, id)) return nullptr;
    WidgetBase* out = widget.get();
    widgets_[id] = std::move(widget);
    return out;
  }
  bool Load(WidgetBase& widget, uint32_t id) override {
    return LoadWidgetFromResource(widget, graphic::kDefaultContainer, id, kFuzzVariant);
  }
  // Width sits in the low half and height in the high half: 480 by 272.
  uint32_t LandscapeDesignSize() const override { return 480 | (272u << 16); }
  uint32_t PortraitDesignSize() const override { return 0; }

private:
  std::map<uint32_t, std::unique_ptr<WidgetBase>> widgets_;
};

// Adds in 64 bits and clamps, because record values can be extreme: a start of 2147483647 with an
// extent of 10 stays at 2147483647 instead of overflowing.
int32_t EndOf(int32_t start, int32_t extent) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{start} + extent, INT32_MIN, INT32_MAX));
}

// The root record shown as a screen of a control set, then every walk of the
// set over what it loaded: records may name each other in any way.
int RunControlSet() {
  ActrlSez set;
  set.resourceId = graphic::kDefaultContainer;
  set.SetDesignSizes(480 | (272u << 16), 0);
  // The set becomes the global lookup while its screen is shown and walked. It is a local, so the
  // previous lookup must be back in place before the return.
  WidgetLookup* previousLookup = SetWidgetLookup(&set);
  SetScreenSize(800, 480);
  set.ShowScreen(FuzzRootId(), kFuzzOtherId);
  int loaded = 0;
  if (AcsBlok* screen = set.CurrentScreen()) {
    ++loaded;
    WidgetBase& root = *screen->widget;
    (void)set.Contains(kFuzzOtherId, nullptr);
    (void)set.FindFocus(nullptr);
    set.SetPressedTree(&root, true);
    set.RedrawSubtree(root);
    set.RefreshLists(root);
    (void)set.CollectDirtyRect(ScreenRect{0, 0, 800, 480}, 800, 480);
    for (uint32_t id : {FuzzRootId(), kFuzzChildId, kFuzzOtherId}) {
      if (WidgetBase* w = set.Find(id)) {
        (void)set.ScreenRect(*w);
        w->Update();
      }
    }
    // A result of 0 means there is no copy, and the steps that need one are skipped.
    const uint32_t copy = set.DuplicateSubtree(FuzzRootId(), 0);
    if (copy != 0) {
      TextTableRow row;
      row.Init(0);
      (void)set.CopyState(FuzzRootId(), copy, row);
      (void)set.DeleteSubtree(copy);
    }
    set.DropUnused(nullptr);
    set.ForgetId(kFuzzChildId);
    (void)set.CollectDirtyRect(ScreenRect{0, 0, 800, 480}, 800, 480);
    (void)set.MemoryUsage();
    set.CloseTopScreen();
  }
  SetScreenSize(0, 0);
  SetWidgetLookup(previousLookup);
  return loaded;
}

// Opens the file in one of the two modes and returns how many of three root loads worked: through
// the factory, the lookup and the control set. A file that does not open counts as 0.
int RunMode(const std::string& path, bool mapped) {
  ResourceFile file(mapped);
  if (!file.Open(path.c_str())) return 0;
  graphic::EngineConfiguration configuration;
  configuration.containers[0] = &file;
  const graphic::EngineConfiguration* previous = graphic::GetDisplaySettings().configuration;
  SetEngineConfiguration(&configuration);
  int loaded = 0;
  if (file.OpenBlock(FuzzRootId(), 0xFFFFFFFF, 0xFFFFFFFF)) {
    std::unique_ptr<WidgetBase> made = CreateWidgetFromRecord(file);
    loaded += made != nullptr;
    if (made) (void)made->GetByteSize();
  }
  // The child's bytes are read here as a short record, although the same bytes also serve as a
  // full record elsewhere.
  if (file.OpenBlock(kFuzzChildId, 0xFFFFFFFF, 0xFFFFFFFF)) {
    WidgetBase shortRecord;
    ReadShortRecord(shortRecord, file);
  }
  {
    WidgetTreeIndex tree("fuzz", graphic::kDefaultContainer, kFuzzVariant, "root");
    std::vector<uint32_t> leaves;
    tree.GetLeaves(leaves);
  }
  {
    // The lookup owns the widgets drawn below, so it has to outlive the loop, and it is
    // uninstalled before this scope ends.
    FuzzLookup lookup;
    WidgetLookup* previousLookup = SetWidgetLookup(&lookup);
    SetScreenSize(800, 480);
    if (WidgetBase* root = lookup.Find(FuzzRootId())) {
      ++loaded;
      LayoutScreen(*root, false);
      display_testing::RecordingPainter painter;
      const ScreenRect clip{0, 0, 64, 48};
      for (uint32_t id : {FuzzRootId(), kFuzzChildId, kFuzzOtherId}) {
        WidgetBase* w = lookup.Find(id);
        if (w == nullptr) continue;
        const WidgetRect r = ComputeRect(*w, 0, 0, 800, 480);
        const ScreenRect area{r.x, r.y, EndOf(r.x, r.width), EndOf(r.y, r.height)};
        w->Draw(painter, area, clip);
        for (WidgetBase::Slot slot : {WidgetBase::kNormal, WidgetBase::kPressedSlot, WidgetBase::kDisabledSlot}) {
          if (WidgetBase* background = w->BackgroundAt(slot)) background->Draw(painter, area, clip);
        }
        // The copy gets an id of its own, 7, and is a separate object, so the event texts are
        // resolved into it while the source is passed alongside.
        WidgetBase copy;
        copy.CopyFrom(7, *w);
        HandlerTexts texts;
        texts.ids = {0, 1, w->tag};
        texts.texts = {Astring("[MOUSEUP]a;bc;d"), Astring("x;;y"), Astring("[DLGINIT]")};
        WidgetBase::ResolveEventTexts(copy, *w, texts);
        (void)copy.GetByteSize();
        // Changes the widget held by the lookup, so this comes after its drawing and copying; the
        // walk then runs over the shortened child list.
        w->RemoveChild(kFuzzOtherId);
        (void)w->WalkChildren();
      }
    }
    SetScreenSize(0, 0);
    SetWidgetLookup(previousLookup);
  }
  loaded += RunControlSet();
  SetEngineConfiguration(previous);
  return loaded;
}

} // namespace

// Has to use the same name that the tree index is given, or the index would look for a root that
// the container does not hold.
uint32_t FuzzRootId() {
  return WidgetNameId("root");
}

// Two length bytes come first, and the child takes what is left. Lengths are cut to the bytes
// present: with 10 bytes starting 3, 2 the records get 3, 2 and 3 bytes; starting 200, 5 the root
// gets all 8. Fewer than two bytes give three empty records.
FuzzRecords SplitFuzzInput(const uint8_t* data, size_t size) {
  FuzzRecords out;
  if (data == nullptr || size < 2) return out;
  const size_t rest = size - 2;
  const size_t first = std::min<size_t>(data[0], rest);
  const size_t second = std::min<size_t>(data[1], rest - first);
  out.root.assign(data + 2, data + 2 + first);
  out.variant.assign(data + 2 + first, data + 2 + first + second);
  out.child.assign(data + 2 + first + second, data + size);
  return out;
}

// A length has one byte, so a root or variant of 300 bytes is cut to its first 255. The child has
// no length and is kept whole.
std::vector<uint8_t> JoinFuzzInput(const FuzzRecords& records) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(std::min<size_t>(records.root.size(), 255)),
                              static_cast<uint8_t>(std::min<size_t>(records.variant.size(), 255))};
  out.insert(out.end(), records.root.begin(), records.root.begin() + out[0]);
  out.insert(out.end(), records.variant.begin(), records.variant.begin() + out[1]);
  out.insert(out.end(), records.child.begin(), records.child.end());
  return out;
}

// Without root bytes there is nothing to load, and no file is written. An empty variant or child
// adds no block, which exercises the paths for absent records. The child's bytes are stored under
// both ids 2 and 3, so a root can name two children that load.
int FuzzWidgetRecords(const uint8_t* data, size_t size) {
  const FuzzRecords records = SplitFuzzInput(data, size);
  if (records.root.empty()) return 0;
  archive_fixtures::ContainerBuilder builder;
  builder.AddNumbered(FuzzRootId(), 0xFFFFFFFF, 0xFFFFFFFF, records.root);
  if (!records.variant.empty()) builder.AddNumbered(FuzzRootId(), kFuzzVariant, 0xFFFFFFFF, records.variant);
  if (!records.child.empty()) {
    builder.AddNumbered(kFuzzChildId, 0xFFFFFFFF, 0xFFFFFFFF, records.child);
    builder.AddNumbered(kFuzzOtherId, 0xFFFFFFFF, 0xFFFFFFFF, records.child);
  }
  const std::string path = FuzzPath();
  archive_fixtures::WriteFile(path, builder.Build());
  int loaded = RunMode(path, true) + RunMode(path, false);
  std::remove(path.c_str());
  return loaded;
}

} // namespace ostrellib::ui::fuzz

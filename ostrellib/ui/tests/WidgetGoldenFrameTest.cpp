// One screen holding every kind of widget of the toolkit's containers and
// value widgets, laid out by its boxes and table and drawn by the raster
// painter with the DejaVu font files, compared pixel for pixel with a
// checked-in PNG read by Qt's image reader.
//
// LMV_UPDATE_GOLDEN=1 writes the frame as the new golden file instead. The
// frame is also kept with the test run's screenshots.
#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <vector>

#include "ostrellib/raster/FreeTypeFontService.h"
#include "ostrellib/raster/RasterPainter.h"
#include "ostrellib/ui/Backgrounds.h"
#include "ostrellib/ui/ColorPickers.h"
#include "ostrellib/ui/Containers.h"
#include "ostrellib/ui/EditBox.h"
#include "ostrellib/ui/Progress.h"
#include "ostrellib/ui/ScaleBar.h"
#include "ostrellib/ui/Slider.h"
#include "ostrellib/ui/TextBox.h"
#include "ostrellib/ui/WidgetFonts.h"
#include "ostrellib/ui/WidgetLayout.h"
#include "ostrellib/ui/WidgetTypes.h"
#include "ostrellib/ui/tests/OwnedWidgets.h"
#include "tests/support/GuiTestTools.h"

namespace ostrellib::ui::testing {
namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr uint32_t kSans = 1;
constexpr uint32_t kSmall = 2;

graphic::FontTable ScreenFonts() {
  graphic::FontSpec sans;
  sans.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  sans.pixelSize = 14;
  sans.textColor = 0xFF202020;
  sans.selectedTextColor = 0xFFFFFFFF;
  sans.selectionColor = 0xFF3060C0;
  graphic::FontSpec small = sans;
  small.pixelSize = 11;
  small.textColor = 0xFF303030;
  return {{kSans, sans}, {kSmall, small}};
}

// The engine's part: the shared background of generated table cells, and the
// scale bar drawn over the painter's view.
class ScreenEngine : public WidgetEngine {
public:
  ScreenEngine() {
    cell_.SetColor(0xFFB0C4DE);
    cell_.SetColor2(0xFF708090);
    cell_.SetBorderWidth(1);
    previous_ = SetWidgetEngine(this);
  }
  ~ScreenEngine() override { SetWidgetEngine(previous_); }
  WidgetBase* SharedBackground(uint32_t id) override {
    return id == TableLayout::kCellBackground ? &cell_ : nullptr;
  }
  bool ViewChanged() const override { return false; }
  void RunWidgetActions(WidgetBase&) override {}
  void DrawScaleBar(WidgetBase& widget, graphic::Painter& painter, const ScreenRect& area,
                    const ScreenRect& clip) override {
    ui::DrawScaleBar(widget, painter, area, clip, {kWidth, kHeight, {0, 0, kWidth, kHeight}});
  }

private:
  SolidBackground cell_;
  WidgetEngine* previous_ = nullptr;
};

// The screen's tree: a title, a row of a wrapped text, an edit box and a
// progress bar, a slider, the three colour pickers, a table completed with
// generated cells, and the scale bar.
class Screen {
public:
  Screen() : root_(Box(1, kTypeVerticalBox, 0, 0, false)) {
    root_.SetColor(0xFFECECEC);

    auto& title = Add<TextBox>(root_, 10, 0, 22, false);
    title.SetFont(kSans);
    title.SetColor(0xFF102A60);
    title.SetAlignment(TextBox::kAlignCentre);
    title.SetText("Lumavika widgets", false);

    WidgetBase& row1 = Box(20, kTypeHorizontalBox, 0, 44, false);
    root_.AddChild(row1.id);
    auto& wrapped = Add<TextBox>(row1, 21, 104, 44, false);
    wrapped.SetFont(kSmall);
    wrapped.SetColor(0xFF303030);
    wrapped.textOptions = TextBox::kMultiLine;
    wrapped.SetText("A text box breaks its lines at spaces", false);
    auto& edit = Add<EditBox>(row1, 22, 110, 44, false);
    edit.designMarginLeft = edit.designMarginRight = 4;
    edit.designMarginTop = edit.designMarginBottom = 10;
    edit.SetColor(0xFFFFFFFF);
    edit.SetColor2(0xFF808080);
    edit.SetBorderWidth(1);
    edit.SetFont(kSans);
    edit_ = &edit;
    auto& progress = Add<Progress>(row1, 23, 0, 0, true);
    progress.designMarginTop = progress.designMarginBottom = 14;
    progress.SetColor(0xFF2E8B57);
    progress.SetColor2(0xFFC8C8C8);
    progress.SetValue(60, false);

    auto& slider = Add<Slider>(root_, 30, 0, 22, false);
    slider.SetColor(0xFFD0D0D0);
    slider.SetStep(5);
    slider.SetCount(20);
    WidgetBase& thumb = widgets_.Make(31, kTypeImageButton);
    thumb.sizeSpecWidth = 14;
    thumb.sizeSpecHeight = 22;
    thumb.SetColor(0xFF404040);
    slider.AddChild(thumb.id);
    slider.MoveToValue(66);
    slider_ = &slider;

    WidgetBase& pickers = Box(40, kTypeHorizontalBox, 0, 22, false);
    root_.AddChild(pickers.id);
    Add<Hue>(pickers, 41, 0, 0, true);
    auto& saturation = Add<Saturation>(pickers, 42, 0, 0, true);
    saturation.brightness = 90;
    saturation.toRed = 200;
    Add<Brightness>(pickers, 43, 0, 0, true);

    auto& table = static_cast<TableLayout&>(Box(50, kTypeTableLayout, 0, 60, false));
    root_.AddChild(table.id);
    table.rows = 2;
    table.columns = 4;
    table.fillGrid = 1;
    const uint32_t colours[] = {0xFFE57373, 0xFFFFB74D, 0xFFFFF176, 0xFF81C784, 0xFF64B5F6};
    for (uint32_t i = 0; i < 5; ++i) {
      WidgetBase& cell = widgets_.Make(51 + i, 8);
      cell.stretch = 1;
      cell.designMarginLeft = cell.designMarginTop = 1;
      cell.SetColor(colours[i]);
      table.AddChild(cell.id);
    }

    WidgetBase& bar = widgets_.Make(60, kTypeScaleBar);
    bar.sizeSpecHeight = 34;
    bar.SetFont(kSmall);
    bar.SetColor(0xFFFFFFFF);
    bar.SetColor2(0xFF000000);
    root_.AddChild(bar.id);
  }

  void Layout() {
    PackedSize measured = 0;
    root_.Measure(&measured, 1.0f, 1.0f);
    root_.SetSize(PackSize(kWidth, kHeight), true);
    root_.Place(1.0f, 1.0f);
    slider_->UpdateThumb();
    // Set once the box has its width, so that the text scrolls for it.
    edit_->SetText("Edit me", false);
    edit_->caret = 1;
    edit_->anchor = 4;
    edit_->ClampScroll();
  }

  // Draws the tree: each widget in its rectangle inside its parent's, then its children.
  void Draw(graphic::Painter& painter) { DrawTree(painter, root_, {0, 0, kWidth, kHeight}); }

private:
  WidgetBase& Box(uint32_t id, uint32_t type, int16_t width, int16_t height, bool stretches) {
    WidgetBase& box = widgets_.Make(id, type);
    box.sizeSpecWidth = width;
    box.sizeSpecHeight = height;
    box.stretch = stretches ? 1 : 0;
    return box;
  }
  template <typename T>
  T& Add(WidgetBase& parent, uint32_t id, int16_t width, int16_t height, bool stretches) {
    T& w = widgets_.Adopt(id, std::make_unique<T>());
    w.SetType(w.type);
    w.flags |= WidgetBase::kShown;
    w.sizeSpecWidth = width;
    w.sizeSpecHeight = height;
    w.stretch = stretches ? 1 : 0;
    parent.AddChild(id);
    return w;
  }
  void DrawTree(graphic::Painter& painter, WidgetBase& w, const ScreenRect& parent) {
    const WidgetRect r = ComputeRect(w, parent.left, parent.top, parent.right - parent.left, parent.bottom - parent.top);
    const ScreenRect area{r.x, r.y, r.x + r.width, r.y + r.height};
    w.Draw(painter, area, {0, 0, kWidth, kHeight});
    for (uint32_t childId : w.WalkChildren()) {
      if (WidgetBase* child = ResolveLaidOut(childId)) DrawTree(painter, *child, area);
    }
  }

  OwnedWidgets widgets_;
  WidgetBase& root_;
  Slider* slider_ = nullptr;
  EditBox* edit_ = nullptr;
};

TEST(WidgetGoldenFrame, EveryWidgetKindOnOneScreen) {
  raster::FreeTypeFontService fonts(ScreenFonts());
  graphic::FontService* previousFonts = SetWidgetFontService(&fonts);
  ScreenEngine engine;
  std::vector<uint16_t> frame(static_cast<size_t>(kWidth) * kHeight, 0xFFFF);
  raster::RasterPainter painter(&fonts, ScreenFonts());
  ASSERT_TRUE(painter.Attach(frame.data(), nullptr, kWidth, kHeight, 0));
  graphic::PainterView view;
  view.centre = {180 * kGeoUnitsPerDegree, kGeoEquator};
  view.unitsPerPixel = 64;
  view.viewRect = {0, 0, kWidth, kHeight};
  painter.SetView(0, view, 0, {0, 0, kWidth, kHeight});

  {
    Screen screen;
    screen.Layout();
    screen.Draw(painter);
  }
  SetWidgetFontService(previousFonts);

  EXPECT_EQ(lmv::testing::CompareWithGoldenFrame(
                frame.data(), kWidth, kHeight, "golden_widgets",
                qEnvironmentVariable("LMV_SOURCE_DIR") + "/ostrellib/ui/tests/golden/widgets.png"),
            "");
}

} // namespace
} // namespace ostrellib::ui::testing

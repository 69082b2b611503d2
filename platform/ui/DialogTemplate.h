// A dialog's template table: its size and font, and one row per control with
// its numeric id, kind and position in dialog units.
#pragma once

#include <vector>

namespace platform::ui {

enum class ControlKind {
  Static,       // a text label
  Bitmap,       // a picture from the program's images
  EtchedHorz,   // an etched horizontal line
  EtchedVert,   // an etched vertical line
  Frame,        // an invisible placeholder rectangle
  PushButton,
  IconButton,   // a push button with an icon and a "selected" mark
  RadioButton,
  CheckBox,
  ComboBox,     // a drop-down list whose items carry data
  ProgressBar,
  TreeGrid,     // a tree with check boxes per row and columns
  ReportList,   // a flat list with columns
  Edit,
  GroupBox,
};

// The id of a control the dialog never looks up.
constexpr int kNoControlId = -1;

struct ControlTemplate {
  int id = kNoControlId;
  ControlKind kind = ControlKind::Static;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool visible = true;
  bool enabled = true;
  const char* textKey = nullptr;  // localisation key of the control's text, or none
  const char* image = nullptr;    // image path (bitmaps, icon buttons), or none
};

struct DialogTemplate {
  int id = 0;
  int width = 0;   // dialog units
  int height = 0;  // dialog units
  int fontPointSize = 9;
  std::vector<ControlTemplate> controls;
};

} // namespace platform::ui

/*
 * Turns one row of a dialog template into a Qt child widget. MakeWidget picks the widget class
 * from the row's kind and fills in its text or picture; CreateControl then applies what all kinds
 * share: object name, geometry, enabled and visible state. The parent owns the result.
 */
#include "platform/ui/DialogControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/CheckTree.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/IconButton.h"

namespace platform::ui {

namespace {

QFrame* MakeLine(QWidget* parent, QFrame::Shape shape) {
  auto* line = new QFrame(parent);
  line->setFrameShape(shape);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

QWidget* MakeWidget(const ControlTemplate& row, QWidget* parent) {
  // Looked up for each row, though kinds such as Bitmap, Frame and ComboBox leave it unused.
  const QString text = LookUpText(row.textKey);
  switch (row.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(text, parent);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::Bitmap: {
      auto* label = new QLabel(parent);
      if (row.image != nullptr) label->setPixmap(QPixmap(QString::fromUtf8(row.image)));
      // Stretches the picture to the rectangle set later, which follows the dialog font while the
      // image has a size of its own.
      label->setScaledContents(true);
      return label;
    }
    case ControlKind::EtchedHorz:
      return MakeLine(parent, QFrame::HLine);
    case ControlKind::EtchedVert:
      return MakeLine(parent, QFrame::VLine);
    case ControlKind::Frame: {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::NoFrame);
      return frame;
    }
    case ControlKind::PushButton:
      return new QPushButton(text, parent);
    case ControlKind::IconButton: {
      auto* button = new IconButton(text, parent);
      if (row.image != nullptr) button->setIcon(QIcon(QString::fromUtf8(row.image)));
      return button;
    }
    case ControlKind::RadioButton:
      return new QRadioButton(text, parent);
    case ControlKind::CheckBox:
      return new QCheckBox(text, parent);
    case ControlKind::ComboBox:
      return new QComboBox(parent);
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      return bar;
    }
    case ControlKind::TreeGrid:
      return new CheckTree(parent);
    case ControlKind::ReportList:
      return new ReportList(parent);
    case ControlKind::Edit:
      return new QLineEdit(text, parent);
    case ControlKind::GroupBox:
      return new QGroupBox(text, parent);
  }
  // Each enumerator returns above; this covers a value outside the enumeration, so CreateControl
  // still gets a widget to place.
  return new QWidget(parent);
}

} // namespace

QString ControlObjectName(int id) { return QString::number(id); }

QWidget* CreateControl(const ControlTemplate& row, QWidget* parent, const BaseUnits& units) {
  QWidget* widget = MakeWidget(row, parent);
  // Rows with kNoControlId stay unnamed; otherwise they would all share the name "-1".
  if (row.id != kNoControlId) widget->setObjectName(ControlObjectName(row.id));
  QRect rect = DialogUnitsToPixels(units, row.x, row.y, row.width, row.height);
  // Lines one unit thin stay visible at any scale.
  if (row.kind == ControlKind::EtchedHorz) rect.setHeight(2);
  // With units.x at 1, a width of 1 converts to (1 + 2) / 4 = 0 pixels, which the fixed 2
  // replaces.
  if (row.kind == ControlKind::EtchedVert) rect.setWidth(2);
  widget->setGeometry(rect);
  widget->setEnabled(row.enabled);
  // Explicit either way: a child hidden here stays hidden when its parent is shown, and one added
  // to a visible parent needs the call to appear.
  widget->setVisible(row.visible);
  return widget;
}

} // namespace platform::ui

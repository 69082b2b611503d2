// Creates one control of a dialog template as a child widget.
#pragma once

#include <QWidget>

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DialogUnits.h"

namespace platform::ui {

// The control's objectName is its id in decimal; its geometry is the row's
// position converted with the units; its text comes from the text lookup.
QWidget* CreateControl(const ControlTemplate& row, QWidget* parent, const BaseUnits& units);

// The objectName under which a control of that id is found.
QString ControlObjectName(int id);

} // namespace platform::ui

/*
 * Shows the mark through the default-button frame and a bold font, with auto-default off so that
 * focus does not bring that frame.
 */
#include "platform/ui/IconButton.h"

namespace platform::ui {

IconButton::IconButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
  setIconSize(QSize(24, 24));
  setAutoDefault(false);
}

void IconButton::SetSelectedMark(bool selected) {
  selected_ = selected;
  setDefault(selected);
  QFont font = this->font();
  font.setBold(selected);
  setFont(font);
  update();
}

} // namespace platform::ui

// A push button with an icon that can be marked as the selected one (drawn
// with the frame of a default button and a bold caption).
#pragma once

#include <QPushButton>

namespace platform::ui {

class IconButton : public QPushButton {
public:
  explicit IconButton(const QString& text, QWidget* parent = nullptr);

  void SetSelectedMark(bool selected);
  bool HasSelectedMark() const { return selected_; }

private:
  bool selected_ = false;
};

} // namespace platform::ui

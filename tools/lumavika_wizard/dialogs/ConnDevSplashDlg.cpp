/*
 * Builds the splash window from a fixed template and ties its time on the screen to the lifetime
 * of a BusySplash. The constructor creates, centres, shows and paints the window in one go, and
 * the destructor takes it down again, so a caller only has to keep the object alive during the
 * blocking work.
 */
#include "tools/lumavika_wizard/dialogs/ConnDevSplashDlg.h"

#include <QFrame>

#include "platform/ui/BusyCursor.h"
#include "platform/ui/DialogTexts.h"
#include "tools/lumavika_wizard/device/WindowServices.h"

using platform::ui::ControlKind;

namespace {

platform::ui::DialogTemplate SplashTemplate() {
  platform::ui::DialogTemplate t;
  t.id = ConnDevSplashDlg::kTemplateId;
  t.width = 186;
  t.height = 44;
  t.controls = {
      {ConnDevSplashDlg::kIdText, ControlKind::Static, 10, 10, 166, 24, true, true, "SPLASH_CONNDEV_1", nullptr},
      {ConnDevSplashDlg::kIdButton, ControlKind::PushButton, 68, 26, 50, 14, false, false, "BTN_CANCEL", nullptr},
  };
  return t;
}

} // namespace

// The key is kept as a pointer and read again in OnInitDialog, so the string must live at least
// until then; a literal does.
ConnDevSplashDlg::ConnDevSplashDlg(const char* textKey) : DialogBase(SplashTemplate()), textKey_(textKey) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

bool ConnDevSplashDlg::OnInitDialog() {
  SetControlText(kIdText, platform::ui::LookUpText(textKey_));
  SetControlText(kIdButton, platform::ui::LookUpText("BTN_CANCEL"));
  // No caption, but a border: a frame around the whole window, behind the text.
  auto* border = new QFrame(this);
  border->setFrameShape(QFrame::Box);
  border->setGeometry(rect());
  border->lower();
  return true;
}

BusySplash::BusySplash(const char* textKey) : splash_(std::make_unique<ConnDevSplashDlg>(textKey)) {
  platform::ui::SetBusyCursor(true);
  splash_->CreateModeless();
  CenterOnDesktop(splash_.get());
  splash_->show();
  splash_->raise();
  // Painted once now: nothing is pumped while the wizard works.
  splash_->repaint();
}

// The window goes before the wait cursor does, the reverse of the constructor's order.
BusySplash::~BusySplash() {
  splash_->hide();
  splash_.reset();
  platform::ui::SetBusyCursor(false);
}

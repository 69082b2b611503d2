/*
 * Runs a window built from a dialog template as a modal dialog, a modeless window or a child page.
 * Each way creates the controls once and then calls OnInitDialog; RunModal also runs a nested
 * event loop until EndDialog sets ended_ or a quit message is posted. Button clicks reach
 * OnCommand by control id and posted messages reach OnPostedMessage through the post box. Closing
 * the window calls OnClose, and in a modal run unhandled Escape and Return keys call OnCancel and
 * OnOK.
 */
#include "platform/ui/DialogBase.h"

#include <utility>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include "platform/ui/DialogControls.h"
#include "platform/ui/DialogTexts.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QuitMessage.h"

namespace platform::ui {

DialogBase::DialogBase(DialogTemplate dialogTemplate, QWidget* owner)
    : QWidget(owner, owner == nullptr ? Qt::Window : Qt::Dialog), template_(std::move(dialogTemplate)) {
  QFont dialogFont = font();
  dialogFont.setPointSize(template_.fontPointSize);
  setFont(dialogFont);
  // The units follow the dialog's font, so they are computed after it is chosen and before
  // CreateControls scales the template with them.
  units_ = ComputeBaseUnits(dialogFont);
  postBox_ = PostBox::Create([this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
    OnPostedMessage(message, wParam, lParam);
  });
}

DialogBase::~DialogBase() {
  postBox_->Close();
  if (loop_ != nullptr) loop_->quit();
}

void DialogBase::CreateControls() {
  // Lets RunModal be called again without building a second set of controls.
  if (created_) return;
  created_ = true;
  const QRect size = DialogUnitsToPixels(units_, 0, 0, template_.width, template_.height);
  setFixedSize(size.width(), size.height());
  for (const ControlTemplate& row : template_.controls) {
    QWidget* control = CreateControl(row, this, units_);
    if (auto* button = dynamic_cast<QAbstractButton*>(control); button != nullptr && row.id != kNoControlId) {
      const int id = row.id;
      connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }
    // Qt presses a push button on Return only inside a QDialog; here the
    // dialog presses the focused one itself.
    if (auto* push = dynamic_cast<QPushButton*>(control)) push->installEventFilter(this);
  }
}

void DialogBase::ApplyTemplateTexts() {
  for (const ControlTemplate& row : template_.controls) {
    if (row.id != kNoControlId && row.textKey != nullptr) SetControlText(row.id, LookUpText(row.textKey));
  }
}

void DialogBase::PlaceOnOpen() {
  if (testAttribute(Qt::WA_Moved)) return;  // placed by the dialog itself
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  QRect around;
  if (owner != nullptr && owner->isVisible()) {
    around = owner->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    around = screen->availableGeometry();
  }
  if (around.isEmpty()) return;
  const QRect frame = frameGeometry();
  // Centres the frame: an owner at x 100 and 800 wide with a dialog 300 wide gives 100 + (800 -
  // 300) / 2 = 350.
  move(around.x() + (around.width() - frame.width()) / 2, around.y() + (around.height() - frame.height()) / 2);
}

void DialogBase::FireFirstActivation() {
  // Reached both from window activation and from the call RunModal queues; activated_ lets only
  // the first through. Outside the modal loop loop_ is null, so modeless dialogs and pages do not
  // fire.
  if (activated_ || ended_ || loop_ == nullptr || !isVisible()) return;
  activated_ = true;
  OnFirstActivation();
}

bool DialogBase::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FireFirstActivation();
  return QWidget::event(event);
}

bool DialogBase::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* button = qobject_cast<QPushButton*>(watched);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button != nullptr && button->isEnabled() &&
        button->isVisible()) {
      button->click();
      // Consumes the key, which would otherwise go on to keyPressEvent and run OnOK as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

int DialogBase::RunModal() {
  ended_ = false;
  result_ = 0;
  CreateControls();
  // A false return cancels the dialog, unless OnInitDialog has already ended it with a result of
  // its own; either way the loop is not entered.
  if (!OnInitDialog() && !ended_) EndDialog(kIdCancel);
  if (ended_) return result_;

  QEventLoop loop;
  loop_ = &loop;
  {
    ModalLoopScope registration(loop);
    setWindowModality(parentWidget() != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    PlaceOnOpen();
    show();
    activateWindow();
    // Platforms that never activate a window still get the first activation.
    QMetaObject::invokeMethod(this, [this] { FireFirstActivation(); }, Qt::QueuedConnection);
    // A quit message posted while the dialog initialised ends it at the first turn.
    while (!ended_ && !IsQuitPosted()) loop.exec();
  }
  // Cleared while the local loop still exists, since EndDialog and the destructor call quit
  // through this pointer when it is set.
  loop_ = nullptr;
  // Only a posted quit message gets here with ended_ still false, because the loop above is
  // otherwise entered again.
  if (!ended_) EndDialog(kResultQuit);
  hide();
  return result_;
}

bool DialogBase::CreateModeless() {
  CreateControls();
  return OnInitDialog();
}

bool DialogBase::CreateChild(QWidget* parent) {
  // Replaces the window flags from the constructor, so the dialog is embedded in parent. Qt hides
  // a widget when its parent changes, so the caller has to show it.
  setParent(parent, Qt::Widget);
  CreateControls();
  return OnInitDialog();
}

// Records the result and asks the loop to stop; RunModal hides the window and returns once control
// is back there. During OnInitDialog loop_ is null, and ended_ alone makes RunModal return early.
// A modeless window is not hidden here.
void DialogBase::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  postBox_->Close();
  if (loop_ != nullptr) loop_->quit();
}

QWidget* DialogBase::Control(int id) const {
  // Direct children only, so a control inside an embedded page is not taken for one of this dialog
  // with the same id.
  return findChild<QWidget*>(ControlObjectName(id), Qt::FindDirectChildrenOnly);
}

void DialogBase::SetControlText(int id, const QString& text) {
  QWidget* control = Control(id);
  if (control == nullptr) return;
  if (auto* button = dynamic_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else {
    // For a control that declares no text property Qt stores a dynamic one, which ControlText
    // reads back by the same name.
    control->setProperty("text", text);
  }
}

QString DialogBase::ControlText(int id) const {
  const QWidget* control = Control(id);
  return control == nullptr ? QString() : control->property("text").toString();
}

void DialogBase::ShowControl(int id, bool visible) {
  if (QWidget* control = Control(id)) control->setVisible(visible);
}

void DialogBase::EnableControl(int id, bool enabled) {
  if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

void DialogBase::closeEvent(QCloseEvent* event) {
  // The window stays; the dialog's own handler decides whether it ends.
  event->ignore();
  OnClose();
}

void DialogBase::keyPressEvent(QKeyEvent* event) {
  if (!IsRunningModal()) {
    QWidget::keyPressEvent(event);  // a page: the dialog around it decides
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      OnCancel();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnOK();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

} // namespace platform::ui

#include "platform/ui/DialogBase.h"

#include <utility>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>

#include "platform/ui/DialogControls.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QuitMessage.h"

namespace platform::ui {

DialogBase::DialogBase(DialogTemplate dialogTemplate, QWidget* parent)
    : QWidget(parent, parent == nullptr ? Qt::Window : Qt::Widget), template_(std::move(dialogTemplate)) {
  QFont dialogFont = font();
  dialogFont.setPointSize(template_.fontPointSize);
  setFont(dialogFont);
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
  }
}

int DialogBase::RunModal() {
  ended_ = false;
  result_ = 0;
  CreateControls();
  if (!OnInitDialog() && !ended_) EndDialog(kIdCancel);
  if (ended_) return result_;

  QEventLoop loop;
  loop_ = &loop;
  {
    ModalLoopScope registration(loop);
    setWindowModality(Qt::ApplicationModal);
    show();
    // A quit message posted while the dialog initialised ends it at the first turn.
    while (!ended_ && !IsQuitPosted()) loop.exec();
  }
  loop_ = nullptr;
  if (!ended_) {
    ended_ = true;
    result_ = kResultQuit;
  }
  hide();
  return result_;
}

bool DialogBase::CreateChild(QWidget* parent) {
  setParent(parent, Qt::Widget);
  CreateControls();
  return OnInitDialog();
}

void DialogBase::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (loop_ != nullptr) loop_->quit();
}

QWidget* DialogBase::Control(int id) const {
  return findChild<QWidget*>(ControlObjectName(id), Qt::FindDirectChildrenOnly);
}

void DialogBase::SetControlText(int id, const QString& text) {
  QWidget* control = Control(id);
  if (control == nullptr) return;
  if (auto* button = dynamic_cast<QAbstractButton*>(control)) {
    button->setText(text);
  } else {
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

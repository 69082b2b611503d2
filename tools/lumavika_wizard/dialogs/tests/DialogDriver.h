// Drives modal dialogs from the outside, as a user at the screen would: each
// time a dialog of the wizard is up (shown and running its modal loop), the
// test's script acts on it once, from a fresh turn of the event loop. A
// dialog that is hidden and shown again is acted on again.
#pragma once

#include <functional>
#include <set>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/ui/DialogBase.h"

class DialogDriver : public QObject {
public:
  // act: called once per appearance of a dialog.
  explicit DialogDriver(std::function<void(platform::ui::DialogBase&)> act) : act_(std::move(act)) {
    timer_.setInterval(2);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
  }
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // Clicks the dialog's button with that id, from the next turn of the loop.
  static void Click(platform::ui::DialogBase& dialog, int id) {
    QPushButton* button = dialog.ControlAs<QPushButton>(id);
    if (button != nullptr) QTimer::singleShot(0, button, [button] { button->click(); });
  }
  // Delivers a key to the focused widget (from there it travels to the dialog).
  static void Press(QWidget& dialog, int key) {
    QWidget* target = dialog.focusWidget() != nullptr ? dialog.focusWidget() : &dialog;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }

protected:
  // Shown again (also within one turn of the loop): a new appearance.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) acted_.erase(static_cast<platform::ui::DialogBase*>(watched));
    return false;
  }

private:
  void Look() {
    for (auto it = acted_.begin(); it != acted_.end();) {
      it = Alive(*it) ? std::next(it) : acted_.erase(it);
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<platform::ui::DialogBase*>(widget);
      if (dialog == nullptr || !Alive(dialog) || acted_.count(dialog) != 0) continue;
      acted_.insert(dialog);
      QObject::connect(dialog, &QObject::destroyed, &timer_, [this, dialog] { acted_.erase(dialog); });
      dialog->installEventFilter(this);
      QTimer::singleShot(0, dialog, [this, dialog] { act_(*dialog); });
      return;
    }
  }
  static bool Alive(platform::ui::DialogBase* dialog) {
    bool exists = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) exists = exists || widget == dialog;
    return exists && dialog->isVisible() && dialog->IsRunningModal() && !dialog->IsEnded();
  }

  std::function<void(platform::ui::DialogBase&)> act_;
  std::set<platform::ui::DialogBase*> acted_;
  QTimer timer_;
};

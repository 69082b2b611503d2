// The base of every dialog and page: builds its controls from a template
// table, finds them by numeric id, runs modally on its own nested event loop
// and ends with a result.
//
// The modal loop is a QEventLoop of the dialog's own rather than
// QDialog::exec(): hiding the dialog does not end it, and a dialog that ends
// itself while it initialises returns that result at once, never shown.
//
// A dialog with an owner is a window of its own, modal to its owner and
// centred on it when it opens; one without an owner is centred on the
// desktop and modal to the whole program. Pages (CreateChild) are child
// widgets of the window they sit in.
//
// Keys: Return (or Enter) on a focused push button of the template presses
// that button; Return anywhere else is the dialog's OnOK, Escape its
// OnCancel. A dialog's post box closes when the dialog ends: posts that
// arrive afterwards are dropped, as they are once the dialog is destroyed.
#pragma once

#include <cstdint>
#include <memory>

#include <QWidget>

#include "platform/ui/DialogResults.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/PostBox.h"

class QEventLoop;

namespace platform::ui {

class DialogBase : public QWidget {
public:
  // owner: the window this dialog belongs to, or none.
  explicit DialogBase(DialogTemplate dialogTemplate, QWidget* owner = nullptr);
  ~DialogBase() override;
  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;

  // Creates the controls, initialises, shows and runs the dialog until it
  // ends; returns its result (kResultQuit when the quit message ended it).
  int RunModal();
  // Creates the dialog as a child window (a page) of parent and initialises it.
  bool CreateChild(QWidget* parent);
  // Creates the controls and initialises the dialog as a window of its own
  // that runs no loop (a modeless dialog); the caller shows and hides it.
  bool CreateModeless();
  // Ends the modal run with the result (also before the loop has started);
  // closes the post box.
  void EndDialog(int result);
  // Sets the texts of the template's controls again from their keys (after
  // the language changed).
  void ApplyTemplateTexts();

  bool IsEnded() const { return ended_; }
  bool IsRunningModal() const { return loop_ != nullptr; }
  int Result() const { return result_; }

  // The control with that id, or null.
  QWidget* Control(int id) const;
  template <typename T>
  T* ControlAs(int id) const {
    return dynamic_cast<T*>(Control(id));
  }
  void SetControlText(int id, const QString& text);
  QString ControlText(int id) const;
  void ShowControl(int id, bool visible);
  void EnableControl(int id, bool enabled);

  const DialogTemplate& Template() const { return template_; }
  const BaseUnits& Units() const { return units_; }
  // The box through which any thread posts messages to this dialog.
  std::shared_ptr<PostBox> PostTarget() const { return postBox_; }

protected:
  // Called once the controls exist; false ends a modal run with kIdCancel.
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  // The window's close button; the dialog's own cancel handling by default.
  virtual void OnClose() { OnCancel(); }
  // A button was clicked.
  virtual void OnCommand(int /*id*/) {}
  // A message posted through PostTarget(), on the user-interface thread.
  virtual void OnPostedMessage(uint32_t /*message*/, uintptr_t /*wParam*/, intptr_t /*lParam*/) {}
  // Once per dialog, when its modal run's window is first active (also on
  // platforms that never activate windows, such as the offscreen one: then
  // right after it is shown, at the loop's first turn).
  virtual void OnFirstActivation() {}

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void CreateControls();
  void PlaceOnOpen();
  void FireFirstActivation();

  DialogTemplate template_;
  BaseUnits units_;
  bool created_ = false;
  bool ended_ = false;
  bool activated_ = false;
  int result_ = 0;
  QEventLoop* loop_ = nullptr;
  std::shared_ptr<PostBox> postBox_;
};

} // namespace platform::ui

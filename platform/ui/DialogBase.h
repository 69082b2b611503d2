// The base of every dialog and page: builds its controls from a template
// table, finds them by numeric id, runs modally on its own nested event loop
// and ends with a result.
//
// The modal loop is a QEventLoop of the dialog's own rather than
// QDialog::exec(): hiding the dialog does not end it, and a dialog that ends
// itself while it initialises returns that result at once, never shown.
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
  explicit DialogBase(DialogTemplate dialogTemplate, QWidget* parent = nullptr);
  ~DialogBase() override;
  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;

  // Creates the controls, initialises, shows and runs the dialog until it
  // ends; returns its result (kResultQuit when the quit message ended it).
  int RunModal();
  // Creates the dialog as a child window (a page) of parent and initialises it.
  bool CreateChild(QWidget* parent);
  // Ends the modal run with the result (also before the loop has started).
  void EndDialog(int result);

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

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void CreateControls();

  DialogTemplate template_;
  BaseUnits units_;
  bool created_ = false;
  bool ended_ = false;
  int result_ = 0;
  QEventLoop* loop_ = nullptr;
  std::shared_ptr<PostBox> postBox_;
};

} // namespace platform::ui

/*
 * Shows Qt's message box and file dialogs and translates their outcomes into the program's result
 * ids and optional paths. A message box registers with the modal loops while it runs, so that the
 * quit message can close it; its answer is then the one AnswerOnQuit gives for its buttons.
 */
#include "platform/ui/QtPrompts.h"

#include <QFileDialog>
#include <QMessageBox>

#include "platform/ui/DialogResults.h"
#include "platform/ui/ModalLoops.h"
#include "platform/ui/QuitMessage.h"

namespace platform::ui {

namespace {

// The icon bits are compared as one value, not tested singly, since the warning 0x30 contains both
// the error 0x10 and the question 0x20.
QMessageBox::Icon IconOf(unsigned style) {
  switch (style & kMbIconMask) {
    case kMbIconError: return QMessageBox::Critical;
    case kMbIconQuestion: return QMessageBox::Question;
    case kMbIconWarning: return QMessageBox::Warning;
    case kMbIconInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The answer of a box that the quit message ended: that of its Escape key.
int AnswerOnQuit(unsigned style) {
  switch (style & kMbButtonMask) {
    case kMbYesNo: return kIdNo;
    case kMbOkCancel: return kIdCancel;
    default: return kIdOk;
  }
}

} // namespace

int QtPrompts::ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) {
  // Like every modal loop, a box does not outlive the quit message.
  if (IsQuitPosted()) return AnswerOnQuit(request.style);
  QMessageBox box(IconOf(request.style), request.caption, request.text, QMessageBox::NoButton, parent);
  switch (request.style & kMbButtonMask) {
    case kMbYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      // Makes Escape answer No, the same answer AnswerOnQuit gives for this style.
      box.setEscapeButton(QMessageBox::No);
      break;
    case kMbOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      break;
  }
  bool endedByQuit = false;
  int shown = 0;
  {
    // The callback refers to box and endedByQuit, so the inner block unregisters it as soon as
    // exec() returns, while both still exist.
    ModalLoopScope registration([&box, &endedByQuit] {
      endedByQuit = true;
      box.done(QMessageBox::NoButton);
    });
    shown = box.exec();
  }
  // Checked before the switch, where NoButton would fall to the default and turn a Yes/No box
  // ended by the quit message into kIdOk.
  if (endedByQuit) return AnswerOnQuit(request.style);
  switch (shown) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Cancel: return kIdCancel;
    default: return kIdOk;
  }
}

std::optional<QString> QtPrompts::ChooseFile(QWidget* parent, const FileDialogRequest& request) {
  QString start = request.folder;
  // Folder "a" and name "b.lmf" start at "a/b.lmf"; without a folder the name stands alone, and
  // without a name the folder does.
  if (!request.fileName.isEmpty()) start = start.isEmpty() ? request.fileName : start + '/' + request.fileName;
  const QString chosen = request.save
                             ? QFileDialog::getSaveFileName(parent, request.caption, start, request.filter)
                             : QFileDialog::getOpenFileName(parent, request.caption, start, request.filter);
  // Qt reports a cancelled dialog as an empty string.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

std::optional<QString> QtPrompts::ChooseFolder(QWidget* parent, const FolderDialogRequest& request) {
  const QString chosen = QFileDialog::getExistingDirectory(parent, request.caption, request.folder);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

} // namespace platform::ui

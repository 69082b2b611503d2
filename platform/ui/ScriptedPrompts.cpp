/*
 * Answers prompts from queues instead of showing dialogs. A request is stored first and then
 * answered from the front of the queue for its kind; once that queue is empty, a message box gets
 * the default answer and a file or folder question counts as cancelled. Nested instances must be
 * destroyed in reverse order of creation, because the destructor puts back the prompts its
 * constructor replaced.
 */
#include "platform/ui/ScriptedPrompts.h"

namespace platform::ui {

ScriptedPrompts::ScriptedPrompts() { previous_ = SetPrompts(this); }

ScriptedPrompts::~ScriptedPrompts() { SetPrompts(previous_); }

int ScriptedPrompts::ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) {
  messageBoxes.push_back(request);
  // Runs before the queue is looked at, so the callback can still script the answer to this very
  // box.
  if (onMessageBox) onMessageBox(parent, request);
  if (messageAnswers_.empty()) return defaultMessageAnswer_;
  const int answer = messageAnswers_.front();
  messageAnswers_.pop_front();
  return answer;
}

std::optional<QString> ScriptedPrompts::ChooseFile(QWidget*, const FileDialogRequest& request) {
  fileDialogs.push_back(request);
  if (fileAnswers_.empty()) return std::nullopt;
  // A queued nullopt is a scripted cancel, so it uses up one answer just as a path does.
  const bool chosen = fileAnswers_.front().has_value();
  const QString path = fileAnswers_.front().value_or(QString());
  fileAnswers_.pop_front();
  if (!chosen) return std::nullopt;
  return path;
}

std::optional<QString> ScriptedPrompts::ChooseFolder(QWidget*, const FolderDialogRequest& request) {
  folderDialogs.push_back(request);
  if (folderAnswers_.empty()) return std::nullopt;
  const bool chosen = folderAnswers_.front().has_value();
  const QString path = folderAnswers_.front().value_or(QString());
  folderAnswers_.pop_front();
  if (!chosen) return std::nullopt;
  return path;
}

} // namespace platform::ui

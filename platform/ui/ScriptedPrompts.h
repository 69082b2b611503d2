// Prompts answered by script, for tests: every question is recorded with its
// caption and text keys, and answered with the next scripted answer (or the
// default answer once the script is used up). Installs itself for its lifetime.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/ui/Prompts.h"

namespace platform::ui {

class ScriptedPrompts : public Prompts {
public:
  ScriptedPrompts();
  ~ScriptedPrompts() override;
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

  void AnswerMessageBox(int answer) { messageAnswers_.push_back(answer); }
  void AnswerFile(std::optional<QString> answer) { fileAnswers_.push_back(std::move(answer)); }
  void AnswerFolder(std::optional<QString> answer) { folderAnswers_.push_back(std::move(answer)); }
  void SetDefaultMessageAnswer(int answer) { defaultMessageAnswer_ = answer; }

  int ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) override;
  std::optional<QString> ChooseFile(QWidget* parent, const FileDialogRequest& request) override;
  std::optional<QString> ChooseFolder(QWidget* parent, const FolderDialogRequest& request) override;

  // Called with each message box before it is answered (e.g. to look at its parent).
  std::function<void(QWidget* parent, const MessageBoxRequest& request)> onMessageBox;

  std::vector<MessageBoxRequest> messageBoxes;
  std::vector<FileDialogRequest> fileDialogs;
  std::vector<FolderDialogRequest> folderDialogs;

private:
  std::deque<int> messageAnswers_;
  std::deque<std::optional<QString>> fileAnswers_;
  std::deque<std::optional<QString>> folderAnswers_;
  int defaultMessageAnswer_ = 1;
  Prompts* previous_ = nullptr;
};

} // namespace platform::ui

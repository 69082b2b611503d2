// The real prompts: Qt's message box and file dialogs.
#pragma once

#include "platform/ui/Prompts.h"

namespace platform::ui {

class QtPrompts : public Prompts {
public:
  int ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) override;
  std::optional<QString> ChooseFile(QWidget* parent, const FileDialogRequest& request) override;
  std::optional<QString> ChooseFolder(QWidget* parent, const FolderDialogRequest& request) override;
};

} // namespace platform::ui

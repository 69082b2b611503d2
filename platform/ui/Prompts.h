// Message boxes and file and folder dialogs, behind one replaceable
// interface: the program uses Qt's, tests install a scripted one.
#pragma once

#include <optional>
#include <string>

#include <QString>

class QWidget;

namespace platform::ui {

// Buttons and icons of a message box, combined with '|'.
enum MessageBoxStyle : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
constexpr unsigned kMbButtonMask = 0x0F;
constexpr unsigned kMbIconMask = 0xF0;

struct MessageBoxRequest {
  std::string captionKey;  // localisation keys, kept for the record
  std::string textKey;
  QString caption;
  QString text;
  unsigned style = kMbOk;
};

struct FileDialogRequest {
  bool save = false;
  std::string captionKey;
  QString caption;
  QString folder;    // where the dialog starts
  QString fileName;  // proposed name
  QString filter;    // Qt filter text, e.g. "Favourites (*.lmf)"
};

struct FolderDialogRequest {
  std::string captionKey;
  QString caption;
  QString folder;
};

class Prompts {
public:
  virtual ~Prompts() = default;
  // The button pressed: kIdOk, kIdCancel, kIdYes or kIdNo.
  virtual int ShowMessageBox(QWidget* parent, const MessageBoxRequest& request) = 0;
  // The chosen file, or nothing when cancelled.
  virtual std::optional<QString> ChooseFile(QWidget* parent, const FileDialogRequest& request) = 0;
  // The chosen folder, or nothing when cancelled.
  virtual std::optional<QString> ChooseFolder(QWidget* parent, const FolderDialogRequest& request) = 0;
};

// The prompts in use: the installed ones, else Qt's.
Prompts& CurrentPrompts();
// Installs prompts (not owned; null goes back to Qt's). Returns the previous ones (null for Qt's).
Prompts* SetPrompts(Prompts* prompts);

} // namespace platform::ui

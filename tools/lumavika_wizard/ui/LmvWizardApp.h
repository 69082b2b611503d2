// The wizard's application: sets up the process, runs the main dialog as the
// program's whole life and turns its result into the exit code.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ostrellib/system/AthrMan.h"
#include "tools/lumavika_wizard/ui/LocaleManager.h"

class LmvWizardApp {
public:
  // localesFolder: where the localisation files are; empty for "locales/"
  // beside the program.
  explicit LmvWizardApp(std::string localesFolder = {});
  ~LmvWizardApp();
  LmvWizardApp(const LmvWizardApp&) = delete;
  LmvWizardApp& operator=(const LmvWizardApp&) = delete;

  // Sets up the process and runs the main dialog with these arguments (the
  // program path first). Always false: no message loop of its own follows.
  bool InitInstance(const std::vector<std::u16string>& arguments);
  // Deletes the thread manager and the LocaleManager; 1 when the main dialog
  // ended cancelled, else 0.
  int ExitInstance();

  std::unique_ptr<AthrMan> threadManager;
  std::unique_ptr<LocaleManager> localeManager;

private:
  std::string localesFolder_;
};

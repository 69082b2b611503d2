// lmv_wizard: installs, updates and removes the Lumavika packages.
#include <QApplication>
#include <QIcon>

#include "tools/lumavika_wizard/app/StartupRegistrations.h"
#include "tools/lumavika_wizard/ui/CommandLine.h"
#include "tools/lumavika_wizard/ui/LmvWizardApp.h"
#include "tools/lumavika_wizard/ui/WizardArtwork.h"

int main(int argc, char** argv) {
  // Before anything logs or reads the settings file: the log modules in
  // their set order and the library's statics.
  RegisterLibraryStatics();
  QApplication application(argc, argv);
  QApplication::setWindowIcon(QIcon(kArtWindowIcon));
  LmvWizardApp wizard;
  wizard.InitInstance(ArgumentsFromArgv(argc, argv));
  return wizard.ExitInstance();
}

// lmv_wizard: installs, updates and removes the Lumavika packages.
#include <QApplication>
#include <QIcon>

#include "tools/lumavika_wizard/ui/CommandLine.h"
#include "tools/lumavika_wizard/ui/LmvWizardApp.h"
#include "tools/lumavika_wizard/ui/WizardArtwork.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setWindowIcon(QIcon(kArtWindowIcon));
  LmvWizardApp wizard;
  wizard.InitInstance(ArgumentsFromArgv(argc, argv));
  return wizard.ExitInstance();
}

// MorviNavi: its command line is ignored.
#include "launcher/Launcher.h"
#include "launcher/LauncherVersionRecord.h"

int main() {
  // Keep the version record linked in: the agent reads it from this file.
  const volatile uint32_t signature = launcher::kLauncherFileVersion.signature;
  (void)signature;
  return launcher::RunLauncher();
}

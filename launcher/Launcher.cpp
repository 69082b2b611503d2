/*
 * Starts the product once after a fixed delay; every failed start shows the same "not found" box.
 */
#include "launcher/Launcher.h"

#include "platform/wince/Process.h"

namespace launcher {

int RunLauncher() {
  platform::wince::Sleep(500);
  if (!platform::wince::CreateProcess(kProductPath, kProductPath)) {
    platform::wince::MessageBox(u"Lumavika.exe not found. Please check your memory card!", u"ERROR");
  }
  return 0;
}

} // namespace launcher

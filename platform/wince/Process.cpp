/*
 * Gives the handheld programs their process calls on top of POSIX and the standard library. The
 * device root ties it together: CreateProcess maps the program's handheld path below that root and
 * passes the root on in the child's environment, so parent and child resolve paths alike. The
 * command line travels as one UTF-8 argument, which GetCommandLine in the started program turns
 * back into UTF-16.
 */
#include "platform/wince/Process.h"

#include "platform/system/Folders.h"
#include "platform/wince/DeviceRoot.h"
#include "platform/wince/TextConversion.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

extern char** environ;

namespace platform::wince {

std::u16string GetCommandLine(int argc, const char* const* argv) {
  if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
    return {};
  }
  return Utf8ToUtf16(argv[1]);
}

bool CreateProcess(std::u16string_view program, std::u16string_view commandLine) {
  const std::string root = GetDeviceRoot();
  const auto path = MapHandheldPath(root, program);
  if (!path) {
    return false;
  }
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes, while a folder or a missing
  // file is refused before anything is spawned.
  if (::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  std::string argument = Utf16ToUtf8(commandLine);
  // These pointers lead into path and argument, which must stay alive and unchanged until
  // posix_spawn returns. An empty command line is still passed as an empty argv[1].
  std::vector<char*> argv{const_cast<char*>(path->c_str()), argument.data(), nullptr};

  // The new program sees the same handheld: carry the device root.
  std::string rootVariable = "LMV_DEVICE_ROOT=" + root;
  std::vector<char*> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    // Any inherited root is dropped so that the child finds just the one appended below. The '='
    // belongs to the prefix, so a longer name such as LMV_DEVICE_ROOT_X is kept.
    if (std::string_view(*entry).rfind("LMV_DEVICE_ROOT=", 0) != 0) {
      env.push_back(*entry);
    }
  }
  env.push_back(rootVariable.data());
  env.push_back(nullptr);

  pid_t child = 0;
  // posix_spawn returns the error number itself, and 0 means the child was created.
  return ::posix_spawn(&child, path->c_str(), nullptr, nullptr, argv.data(), env.data()) == 0;
}

void MessageBox(std::u16string_view text, std::u16string_view caption) {
  const std::string line = Utf16ToUtf8(caption) + ": " + Utf16ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

std::string GetModuleFileName() {
  std::string path = platform::GetProgramPath();
  // The limit counts bytes of the host path: 512 are returned, 513 give an empty string.
  if (path.size() > 512) {
    return {};
  }
  return path;
}

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform::wince

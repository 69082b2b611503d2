// Starting a program on the emulated handheld: the named device file runs as
// a process of its own, without a shell, and the call returns at once.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/rapi/CallHelpers.h"
#include "platform/rapi/DeviceError.h"
#include "platform/rapi/RapiTypes.h"
#include "platform/rapi/Session.h"
#include "platform/rapi/Utf16.h"
#include "platform/system/ErrorCodes.h"

extern char** environ;

using namespace platform;
using namespace platform::rapi;

namespace {

constexpr uint32_t kErrorBadExeFormat = 193;

// The caller's environment with LMV_DEVICE_ROOT naming this handheld's root.
std::vector<std::string> ChildEnvironment(const std::filesystem::path& root) {
  static constexpr std::string_view kRootVariable = "LMV_DEVICE_ROOT=";
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (std::string_view(*e).substr(0, kRootVariable.size()) != kRootVariable) {
      env.emplace_back(*e);
    }
  }
  env.push_back(std::string(kRootVariable) + root.string());
  return env;
}

// Waits for the process on a thread of its own so that it leaves no zombie.
// The library is never unmapped (linked with -z nodelete), so the thread may
// outlive any unloading.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

} // namespace

extern "C" {

RAPI_API RapiBool CeCreateProcess(const RapiChar* applicationName, const RapiChar* commandLine,
                                  void* /*processAttributes*/, void* /*threadAttributes*/,
                                  RapiBool /*inheritHandles*/, uint32_t /*creationFlags*/, void* /*environment*/,
                                  RapiChar* /*currentDirectory*/, void* /*startupInfo*/,
                                  RapiProcessInformation* processInformation) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return 0;
  }
  MappedPath path;
  if (!MapArgument(*device, applicationName, false, path)) {
    return 0;
  }
  if (path.IsRoot()) {
    return Fail(kErrorAccessDenied);
  }
  struct stat st {};
  if (!path.Exists() || stat(path.host.c_str(), &st) != 0) {
    return Fail(MissingError(path));
  }
  if (!S_ISREG(st.st_mode)) {
    return Fail(kErrorAccessDenied);
  }
  std::string arguments;
  if (commandLine != nullptr) {
    const auto utf8 = rapi::Utf16ToUtf8(std::u16string_view(commandLine, Utf16Length(commandLine)));
    if (!utf8) {
      return Fail(kErrorInvalidParameter);
    }
    arguments = *utf8;
  }
  // The handheld starts any program file: its storages know no execute permission.
  if ((st.st_mode & S_IXUSR) == 0) {
    chmod(path.host.c_str(), (st.st_mode | S_IXUSR) & 07777);
  }
  const std::string program = path.host.string();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), arguments.data(), nullptr};
  std::vector<std::string> env = ChildEnvironment(device->root);
  std::vector<char*> envp;
  for (std::string& e : env) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data());
  if (err != 0) {
    return Fail(err == ENOEXEC ? kErrorBadExeFormat : ErrorFromErrno(err));
  }
  ReapLater(pid);
  if (processInformation != nullptr) {
    processInformation->process = nullptr;
    processInformation->thread = nullptr;
    processInformation->processId = static_cast<uint32_t>(pid);
    processInformation->threadId = static_cast<uint32_t>(pid);
  }
  SetDeviceError(kErrorSuccess);
  return 1;
}

} // extern "C"

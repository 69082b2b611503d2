// Connection, last error, and the shell entry points of the emulated handheld.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/rapi/CallHelpers.h"
#include "platform/rapi/DeviceError.h"
#include "platform/rapi/RapiTypes.h"
#include "platform/rapi/Session.h"
#include "platform/rapi/Utf16.h"
#include "platform/system/ErrorCodes.h"

using namespace platform;
using namespace platform::rapi;

namespace {

struct SpecialFolder {
  int32_t id;
  const char16_t* path;
};

// Fixed paths in the handheld's own notation; the look-up does not check that the folder exists.
constexpr SpecialFolder kSpecialFolders[] = {
    {RAPI_CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
    {RAPI_CSIDL_PERSONAL, u"\\My Documents"},
    {RAPI_CSIDL_FAVORITES, u"\\Windows\\Favorites"},
    {RAPI_CSIDL_STARTUP, u"\\Windows\\StartUp"},
    {RAPI_CSIDL_RECENT, u"\\Windows\\Recent"},
    {RAPI_CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
    {RAPI_CSIDL_DESKTOPDIRECTORY, u"\\Windows\\Desktop"},
    {RAPI_CSIDL_FONTS, u"\\Windows\\Fonts"},
    {RAPI_CSIDL_PROGRAM_FILES, u"\\Program Files"},
};

} // namespace

extern "C" {

RAPI_API RapiResult CeRapiInitEx(RapiInit* init) { return Session::Instance().Init(init); }

RAPI_API RapiResult CeRapiUninit(void) { return Session::Instance().Uninit(); }

RAPI_API uint32_t CeGetLastError(void) { return DeviceError(); }

// Returns the length without the terminator, or 0 on failure with the reason in the device's last
// error.
RAPI_API uint32_t CeGetSpecialFolderPath(int32_t folder, uint32_t bufferLength, RapiChar* buffer) {
  if (!Session::Instance().Connected()) {
    return 0;
  }
  for (const SpecialFolder& f : kSpecialFolders) {
    if (f.id != folder) {
      continue;
    }
    const size_t length = Utf16Length(f.path);
    // The terminator needs a place as well: "\My Documents" has 13 units, so a buffer of 13 is
    // refused and one of 14 is enough.
    if (buffer == nullptr || bufferLength <= length) {
      SetDeviceError(kErrorInsufficientBuffer);
      return 0;
    }
    // The extra unit copies the terminating zero.
    std::copy(f.path, f.path + length + 1, buffer);
    SetDeviceError(kErrorSuccess);
    return static_cast<uint32_t>(length);
  }
  SetDeviceError(kErrorInvalidParameter);
  return 0;
}

// A shortcut on the handheld is a small text file: the length of what
// follows the '#', a '#', and the target in double quotes.
RAPI_API RapiBool CeSHCreateShortcut(RapiChar* shortcut, RapiChar* target) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return 0;
  }
  // Tested before Utf16Length, which would read through the null pointer.
  if (target == nullptr) {
    return Fail(kErrorInvalidParameter);
  }
  MappedPath path;
  if (!MapArgument(*device, shortcut, false, path)) {
    return 0;
  }
  // Gives nothing when the target holds an unpaired surrogate, which has no UTF-8 form.
  const auto targetText = rapi::Utf16ToUtf8(std::u16string_view(target, Utf16Length(target)));
  if (!targetText) {
    return Fail(kErrorInvalidParameter);
  }
  // An existing file is not replaced, and the root cannot be a shortcut.
  if (path.IsRoot() || path.Exists()) {
    return Fail(kErrorAlreadyExists);
  }
  // That the shortcut itself is missing is expected here; only a missing folder above it is an
  // error.
  if (MissingError(path) == kErrorPathNotFound) {
    return Fail(kErrorPathNotFound);
  }
  const std::string quoted = "\"" + *targetText + "\"";
  // The length counts UTF-16 units, both quotes included, not the UTF-8 bytes written. The target
  // \Windows\calc.exe has 17 units and gives 19#"\Windows\calc.exe".
  const std::string content = std::to_string(Utf8ToUtf16(quoted).size()) + "#" + quoted;
  // O_EXCL makes the creation fail if the file has appeared since the check above, so it is not
  // overwritten.
  const int fd = open(path.host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    return Fail(ErrorFromErrno(errno));
  }
  const bool whole = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  // Saved at once, because close and unlink may change errno.
  const int writeErrno = errno;
  close(fd);
  if (!whole) {
    // Removes the partial file, so a failed call leaves no broken shortcut behind.
    unlink(path.host.c_str());
    return Fail(ErrorFromErrno(writeErrno));
  }
  SetDeviceError(kErrorSuccess);
  return 1;
}

} // extern "C"

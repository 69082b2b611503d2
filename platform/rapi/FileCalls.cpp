// The file and folder entry points of the emulated handheld.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/rapi/CallHelpers.h"
#include "platform/rapi/DeviceError.h"
#include "platform/rapi/HandleTable.h"
#include "platform/rapi/RapiTypes.h"
#include "platform/rapi/Session.h"
#include "platform/rapi/StorageSpace.h"
#include "platform/system/ErrorCodes.h"

using namespace platform;
using namespace platform::rapi;

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

bool Writes(uint32_t access) { return (access & (RAPI_GENERIC_WRITE | RAPI_GENERIC_ALL)) != 0; }
bool Reads(uint32_t access) { return (access & (RAPI_GENERIC_READ | RAPI_GENERIC_ALL)) != 0; }

// Truncating needs a descriptor that may write, since POSIX leaves O_TRUNC with O_RDONLY
// undefined. The caller's own rights do not widen: CeReadFile and CeWriteFile check the access
// stored in OpenFile, not these flags.
int OpenFlags(uint32_t access, bool truncate) {
  if ((Reads(access) && Writes(access)) || truncate) {
    return O_RDWR;
  }
  return Writes(access) ? O_WRONLY : O_RDONLY;
}

// How many of n bytes written at the file's position fit into its storage.
uint64_t BytesThatFit(const Device& device, OpenFile& file, uint64_t n) {
  const std::optional<uint64_t> capacity = StorageCapacity(device.control, file.Storage());
  if (!capacity) {
    return n;
  }
  struct stat st {};
  const off_t pos = lseek(file.Fd(), 0, SEEK_CUR);
  if (fstat(file.Fd(), &st) != 0 || pos < 0) {
    return n;
  }
  const uint64_t writes = HandleTable::Instance().StorageWrites();
  // The lambda has the storage's used bytes counted, and StorageRoom calls it only when its
  // remembered count is no longer good enough. A storage already over its capacity gives 0 rather
  // than a wrapped difference.
  const uint64_t room = file.StorageRoom(static_cast<uint64_t>(st.st_size), n, writes, [&] {
    const uint64_t used = StorageUsedBytes(device.root, device.control, file.Storage());
    return used < *capacity ? *capacity - used : 0;
  });
  const uint64_t end = static_cast<uint64_t>(st.st_size) + room;  // the file may grow up to here
  const auto at = static_cast<uint64_t>(pos);
  if (end <= at) {
    return 0;
  }
  // Overwriting bytes the file already has costs no room. With a size of 100, room 50, position 80
  // and n = 100, end is 150 and 70 bytes fit: 20 overwritten and 50 new.
  return end - at < n ? end - at : n;
}

} // namespace

extern "C" {

// Opens or creates a file in three stages: the path and the configured failures are checked, the
// disposition is turned into create and truncate, and the host file is then opened and registered
// in the handle table.
RAPI_API RapiHandle CeCreateFile(const RapiChar* fileName, uint32_t desiredAccess, uint32_t shareMode,
                                 void* /*securityAttributes*/, uint32_t creationDisposition,
                                 uint32_t flagsAndAttributes, RapiHandle /*templateFile*/) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return RAPI_INVALID_HANDLE;
  }
  MappedPath path;
  if (!MapArgument(*device, fileName, false, path)) {
    return RAPI_INVALID_HANDLE;
  }
  if (path.IsRoot()) {
    return FailHandle(kErrorAccessDenied);
  }
  if (NamedIn(device->control.failOpen, path)) {
    return FailHandle(kErrorSharingViolation);
  }
  HandleTable& table = HandleTable::Instance();
  // Held until the handle is in the table. Otherwise two opens could both pass SharingConflict
  // before either was listed, or a delete could slip in between.
  std::lock_guard lock(table.OpenLock());
  struct stat st {};
  const bool exists = path.Exists() && stat(path.host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    return FailHandle(kErrorAccessDenied);
  }
  bool create = false;
  bool truncate = false;
  // An open can succeed and still leave kErrorAlreadyExists as the device error, which tells the
  // caller that the file was there before.
  uint32_t successError = kErrorSuccess;
  switch (creationDisposition) {
    case RAPI_CREATE_NEW:
      if (exists) {
        return FailHandle(kErrorFileExists);
      }
      create = true;
      break;
    case RAPI_CREATE_ALWAYS:
      create = !exists;
      truncate = exists;
      successError = exists ? kErrorAlreadyExists : kErrorSuccess;
      break;
    case RAPI_OPEN_EXISTING:
      if (!exists) {
        return FailHandle(MissingError(path));
      }
      break;
    case RAPI_OPEN_ALWAYS:
      create = !exists;
      successError = exists ? kErrorAlreadyExists : kErrorSuccess;
      break;
    case RAPI_TRUNCATE_EXISTING:
      if (!Writes(desiredAccess)) {
        return FailHandle(kErrorInvalidParameter);
      }
      if (!exists) {
        return FailHandle(MissingError(path));
      }
      truncate = true;
      break;
    default:
      return FailHandle(kErrorInvalidParameter);
  }
  int fd = -1;
  if (exists) {
    // The read-only attribute is enforced here: the kernel ignores write
    // bits for root.
    if ((Writes(desiredAccess) || truncate) && IsReadOnly(st)) {
      return FailHandle(kErrorAccessDenied);
    }
    // Must come before open, because O_TRUNC would already have emptied a file that another handle
    // refuses to share.
    if (table.SharingConflict(st.st_dev, st.st_ino, desiredAccess, shareMode)) {
      return FailHandle(kErrorSharingViolation);
    }
    fd = open(path.host.c_str(), OpenFlags(desiredAccess, truncate) | O_CLOEXEC | (truncate ? O_TRUNC : 0));
  } else {
    if (!create || MissingError(path) == kErrorPathNotFound) {
      return FailHandle(MissingError(path));
    }
    // Storages of the handheld keep no execute permission: every file may be
    // started, as on the handheld.
    fd = open(path.host.c_str(), OpenFlags(desiredAccess, false) | O_CLOEXEC | O_CREAT | O_EXCL, 0777);
    // Read-only is applied after creation: mode bits are checked at open, so this descriptor can
    // still fill the new file. A mode of 0755 becomes 0555.
    if (fd >= 0 && (flagsAndAttributes & RAPI_FILE_ATTRIBUTE_READONLY) != 0) {
      struct stat created {};
      if (fstat(fd, &created) == 0) {
        fchmod(fd, created.st_mode & ~kWriteBits & 07777);
      }
    }
  }
  if (fd < 0) {
    return FailHandle(ErrorFromErrno(errno));
  }
  struct stat opened {};
  // Identity is taken from the descriptor, so a file created just now also gets the device and
  // inode numbers by which later opens, deletes and moves recognise it.
  fstat(fd, &opened);
  // OpenFile owns fd from here on and closes it when its last shared_ptr goes.
  auto file = std::make_shared<OpenFile>(fd, opened.st_dev, opened.st_ino, desiredAccess, shareMode,
                                         StorageOf(device->control, path.components));
  const RapiHandle handle = table.Add(std::move(file));
  SetDeviceError(successError);
  return handle;
}

// Reads until the buffer is full or the file ends. Reaching the end is a success with a smaller
// count, so a read at the end returns 1 with *bytesRead = 0.
RAPI_API RapiBool CeReadFile(RapiHandle handle, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead,
                             void* /*overlapped*/) {
  if (bytesRead != nullptr) {
    *bytesRead = 0;
  }
  if (!Session::Instance().Connected()) {
    return 0;
  }
  // The shared_ptr keeps the descriptor open for this call even if another thread closes the
  // handle meanwhile.
  const std::shared_ptr<OpenFile> file = HandleTable::Instance().File(handle);
  if (!file) {
    return Fail(kErrorInvalidHandle);
  }
  if (!file->CanRead()) {
    return Fail(kErrorAccessDenied);
  }
  if (buffer == nullptr && bytesToRead > 0) {
    return Fail(kErrorInvalidParameter);
  }
  uint32_t done = 0;
  auto* out = static_cast<char*>(buffer);
  while (done < bytesToRead) {
    const ssize_t got = read(file->Fd(), out + done, bytesToRead - done);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (bytesRead != nullptr) {
        *bytesRead = done;
      }
      return Fail(errno == EIO ? kErrorReadFault : ErrorFromErrno(errno));
    }
    if (got == 0) {
      break;
    }
    done += static_cast<uint32_t>(got);
  }
  if (bytesRead != nullptr) {
    *bytesRead = done;
  }
  SetDeviceError(kErrorSuccess);
  return 1;
}

// Writes as much as the storage's room and the configured disconnect allow. Both limits are worked
// out before the first byte is written, so a full disk or a disconnect can cut a block at an exact
// byte.
RAPI_API RapiBool CeWriteFile(RapiHandle handle, const void* buffer, uint32_t bytesToWrite, uint32_t* bytesWritten,
                              void* /*overlapped*/) {
  if (bytesWritten != nullptr) {
    *bytesWritten = 0;
  }
  Session& session = Session::Instance();
  const std::shared_ptr<const Device> device = session.Connected();
  if (!device) {
    return 0;
  }
  const std::shared_ptr<OpenFile> file = HandleTable::Instance().File(handle);
  if (!file) {
    return Fail(kErrorInvalidHandle);
  }
  if (!file->CanWrite()) {
    return Fail(kErrorAccessDenied);
  }
  if (buffer == nullptr && bytesToWrite > 0) {
    return Fail(kErrorInvalidParameter);
  }
  // Settled early, since further down done == 0 is taken to mean a full disk.
  if (bytesToWrite == 0) {
    SetDeviceError(kErrorSuccess);
    return 1;
  }
  if (device->control.writeDelayMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(device->control.writeDelayMs));
  }
  const uint64_t fits = BytesThatFit(*device, *file, bytesToWrite);
  // The disconnect limit is applied to what fits, not to what was asked for. If 1000 bytes are
  // asked for, 600 fit and WritableBefore gives 200, then 200 are written and the connection
  // drops. If nothing fits, disconnects stays false and the disk is reported full.
  const uint64_t beforeDisconnect = session.WritableBefore(fits);
  const bool disconnects = beforeDisconnect < fits;
  const auto toWrite = static_cast<uint32_t>(beforeDisconnect);
  uint32_t done = 0;
  const auto* in = static_cast<const char*>(buffer);
  int writeErrno = 0;
  while (done < toWrite) {
    const ssize_t put = write(file->Fd(), in + done, toWrite - done);
    if (put < 0) {
      if (errno == EINTR) {
        continue;
      }
      writeErrno = errno;
      break;
    }
    done += static_cast<uint32_t>(put);
  }
  session.CountWritten(done);
  if (done > 0) {
    // The count before this write lets the file tell whether its remembered room is still current
    // or another writer came between.
    file->WroteToStorage(HandleTable::Instance().CountStorageWrite());
  }
  if (bytesWritten != nullptr) {
    *bytesWritten = done;
  }
  // Comes before the other outcomes, and after *bytesWritten is set, so the caller sees how much
  // arrived before the connection was lost.
  if (disconnects) {
    session.Disconnect();
    return Fail(kErrorDeviceNotConnected);
  }
  // An error after some bytes were written counts as a short success; the caller learns of it only
  // if it recurs on the next write.
  if (writeErrno != 0 && done == 0) {
    return Fail(ErrorFromErrno(writeErrno));
  }
  if (done == 0) {
    return Fail(kErrorDiskFull);
  }
  // A write that only partly fits succeeds short, as a file system does; the
  // next one finds the storage full.
  SetDeviceError(kErrorSuccess);
  return 1;
}

// Splits the 64-bit size: 5 GiB (5368709120) gives 1 in *fileSizeHigh and returns 1073741824.
// Without fileSizeHigh the upper half is lost.
RAPI_API uint32_t CeGetFileSize(RapiHandle handle, uint32_t* fileSizeHigh) {
  if (!Session::Instance().Connected()) {
    return RAPI_INVALID_FILE_SIZE;
  }
  const std::shared_ptr<OpenFile> file = HandleTable::Instance().File(handle);
  if (!file) {
    SetDeviceError(kErrorInvalidHandle);
    return RAPI_INVALID_FILE_SIZE;
  }
  struct stat st {};
  if (fstat(file->Fd(), &st) != 0) {
    SetDeviceErrorFromErrno(errno);
    return RAPI_INVALID_FILE_SIZE;
  }
  const auto size = static_cast<uint64_t>(st.st_size);
  if (fileSizeHigh != nullptr) {
    *fileSizeHigh = static_cast<uint32_t>(size >> 32);
  }
  // Lets a caller tell a size whose low half happens to equal RAPI_INVALID_FILE_SIZE from a
  // failure.
  SetDeviceError(kErrorSuccess);
  return static_cast<uint32_t>(size);
}

RAPI_API RapiBool CeCloseHandle(RapiHandle handle) {
  if (!HandleTable::Instance().Close(handle)) {
    return Fail(kErrorInvalidHandle);
  }
  // The handle's resources are released even when the handheld is gone, but
  // the call then fails like every other.
  if (!Session::Instance().Connected()) {
    return 0;
  }
  SetDeviceError(kErrorSuccess);
  return 1;
}

RAPI_API RapiBool CeCreateDirectory(const RapiChar* pathName, void* /*securityAttributes*/) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return 0;
  }
  MappedPath path;
  if (!MapArgument(*device, pathName, false, path)) {
    return 0;
  }
  if (path.IsRoot() || path.Exists()) {
    return Fail(kErrorAlreadyExists);
  }
  if (MissingError(path) == kErrorPathNotFound) {
    return Fail(kErrorPathNotFound);
  }
  if (mkdir(path.host.c_str(), 0777) != 0) {
    // OpenLock is not taken here, so something may appear at the path after the Exists check;
    // mkdir then reports EEXIST.
    return Fail(errno == EEXIST ? kErrorAlreadyExists : ErrorFromErrno(errno));
  }
  SetDeviceError(kErrorSuccess);
  return 1;
}

RAPI_API RapiBool CeDeleteFile(const RapiChar* fileName) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return 0;
  }
  MappedPath path;
  if (!MapArgument(*device, fileName, false, path)) {
    return 0;
  }
  if (path.IsRoot()) {
    return Fail(kErrorAccessDenied);
  }
  HandleTable& table = HandleTable::Instance();
  // Keeps a new open from slipping in between the IsOpen check and unlink.
  std::lock_guard lock(table.OpenLock());
  struct stat st {};
  // lstat looks at a link itself, as unlink removes the link and not its target.
  if (!path.Exists() || lstat(path.host.c_str(), &st) != 0) {
    return Fail(MissingError(path));
  }
  // Has to be checked before unlink, which goes by the folder's permissions and would remove a
  // read-only file.
  if (S_ISDIR(st.st_mode) || IsReadOnly(st)) {
    return Fail(kErrorAccessDenied);
  }
  // Linux would unlink a file that is still open, so the handheld's refusal is made here from the
  // handle table.
  if (NamedIn(device->control.failDelete, path) || table.IsOpen(st.st_dev, st.st_ino)) {
    return Fail(kErrorSharingViolation);
  }
  if (unlink(path.host.c_str()) != 0) {
    return Fail(ErrorFromErrno(errno));
  }
  SetDeviceError(kErrorSuccess);
  return 1;
}

RAPI_API RapiBool CeMoveFile(const RapiChar* existingFileName, const RapiChar* newFileName) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return 0;
  }
  MappedPath from;
  MappedPath to;
  if (!MapArgument(*device, existingFileName, false, from) || !MapArgument(*device, newFileName, false, to)) {
    return 0;
  }
  if (from.IsRoot() || to.IsRoot()) {
    return Fail(kErrorAccessDenied);
  }
  HandleTable& table = HandleTable::Instance();
  std::lock_guard lock(table.OpenLock());
  struct stat st {};
  if (!from.Exists() || lstat(from.host.c_str(), &st) != 0) {
    return Fail(MissingError(from));
  }
  // As on the handheld, a move never replaces what is already there.
  if (to.Exists()) {
    return Fail(kErrorAlreadyExists);
  }
  if (MissingError(to) == kErrorPathNotFound) {
    return Fail(kErrorPathNotFound);
  }
  if (table.IsOpen(st.st_dev, st.st_ino)) {
    return Fail(kErrorSharingViolation);
  }
  // rename would silently replace an existing file, so it relies on the Exists check above, made
  // under the same lock that opens take.
  if (rename(from.host.c_str(), to.host.c_str()) != 0) {
    return Fail(ErrorFromErrno(errno));
  }
  // Raising the count makes each open file's next capacity check count its storage again.
  table.CountStorageWrite();  // the file may have gone to another storage
  SetDeviceError(kErrorSuccess);
  return 1;
}

RAPI_API RapiBool CeSetFileAttributes(const RapiChar* fileName, uint32_t attributes) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return 0;
  }
  MappedPath path;
  if (!MapArgument(*device, fileName, false, path)) {
    return 0;
  }
  if (path.IsRoot()) {
    return Fail(kErrorAccessDenied);
  }
  struct stat st {};
  if (!path.Exists() || stat(path.host.c_str(), &st) != 0) {
    return Fail(MissingError(path));
  }
  if (S_ISDIR(st.st_mode)) {
    SetDeviceError(kErrorSuccess);  // folders keep no attributes of their own here
    return 1;
  }
  // Setting read-only drops all three write bits, clearing it gives back the owner's alone: 0666
  // becomes 0444 and then 0644. Other attribute bits are ignored.
  const mode_t mode = (attributes & RAPI_FILE_ATTRIBUTE_READONLY) != 0 ? (st.st_mode & ~kWriteBits)
                                                                       : (st.st_mode | S_IWUSR);
  if (chmod(path.host.c_str(), mode & 07777) != 0) {
    return Fail(ErrorFromErrno(errno));
  }
  SetDeviceError(kErrorSuccess);
  return 1;
}

RAPI_API uint32_t CeGetFileAttributes(const RapiChar* fileName) {
  const std::shared_ptr<const Device> device = Session::Instance().Connected();
  if (!device) {
    return RAPI_INVALID_FILE_ATTRIBUTES;
  }
  MappedPath path;
  if (!MapArgument(*device, fileName, false, path)) {
    return RAPI_INVALID_FILE_ATTRIBUTES;
  }
  // The root is reported as a folder without asking the host.
  if (path.IsRoot()) {
    SetDeviceError(kErrorSuccess);
    return RAPI_FILE_ATTRIBUTE_DIRECTORY;
  }
  struct stat st {};
  if (!path.Exists() || stat(path.host.c_str(), &st) != 0) {
    SetDeviceError(MissingError(path));
    return RAPI_INVALID_FILE_ATTRIBUTES;
  }
  SetDeviceError(kErrorSuccess);
  return AttributesOf(st);
}

} // extern "C"

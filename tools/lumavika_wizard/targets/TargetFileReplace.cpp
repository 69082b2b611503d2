/*
 * Replaces a file on a card or handheld in steps that can be interrupted, and finds the readable
 * copy afterwards. Both functions build the same suffixed names, which is how the lookup
 * recognises what a broken replacement left.
 */
#include "tools/lumavika_wizard/targets/TargetFileReplace.h"

#include "tools/lumavika_wizard/targets/WizardPackageTransactionFactory.h"

namespace {

Astring WithSuffix(const Astring& path, const char* suffix) {
  Astring result = path;
  result.Append(suffix);
  return result;
}

} // namespace

bool ReplaceTargetFile(TargetFiles& files, const Astring& pcSource, const Astring& target) {
  const Astring writing = WithSuffix(target, kWritingSuffix);
  const Astring complete = WithSuffix(target, kCompleteSuffix);
  if (!files.CopyIn(pcSource, writing, nullptr, nullptr)) {
    // Clears away a partial copy; its own result does not matter, as the replacement has failed
    // already.
    files.Delete(writing);
    return false;
  }
  // A leftover from an earlier attempt would block the rename.
  if (!files.Delete(complete) || !files.Rename(writing, complete)) {
    return false;
  }
  if (!files.Delete(target)) {
    return false;
  }
  return files.Rename(complete, target);
}

TargetFileLookup ReadableTargetFile(TargetFiles& files, const Astring& target, Astring& source) {
  source = target;
  switch (files.Inspect(target).presence) {
    case TargetFiles::Presence::kPresent:
      return TargetFileLookup::kFound;
    // Reported as a failure, not as absent, so an unreachable target isn't mistaken for one
    // without the file.
    case TargetFiles::Presence::kUnknown:
      return TargetFileLookup::kFailed;
    case TargetFiles::Presence::kMissing:
      break;
  }
  const Astring complete = WithSuffix(target, kCompleteSuffix);
  switch (files.Inspect(complete).presence) {
    case TargetFiles::Presence::kPresent:
      source = complete;
      return TargetFileLookup::kFound;
    case TargetFiles::Presence::kUnknown:
      return TargetFileLookup::kFailed;
    case TargetFiles::Presence::kMissing:
      break;
  }
  return TargetFileLookup::kNotFound;
}

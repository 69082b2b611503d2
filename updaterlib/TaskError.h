// How a step of the updater's work ended (TaskError), the result codes that
// end the service's runs, their texts, and the mapping between the two.
#pragma once

#include <cstdint>

namespace updaterlib {

// The end of one task step: all zero for success.
struct TaskError {
  // TaskError categories.
  enum Category : int32_t {
    kCategoryCancelled = 0,      // code 1028
    kCategoryDownload = 1,       // code: the download's end status
    kCategoryDownloadOther = 2,  // treated as a download failure
    kCategoryCheck = 3,          // codes 1027, 1029, 1030
    kCategoryFileSystem = 4,     // code: the system's error code
    kCategoryDatabase = 5,       // code: the database's result code
    kCategoryInconsistency = 6,  // code 0
  };
  // Codes of the categories that have fixed ones.
  static constexpr int32_t kCodeCheckFailed = 1027;
  static constexpr int32_t kCodeCancelled = 1028;
  static constexpr int32_t kCodeInstallJobNotStarted = 1029;
  static constexpr int32_t kCodeUninstallJobNotStarted = 1030;

  TaskError() = default;
  TaskError(int32_t category, int32_t flag, int32_t code, int32_t detail)
      : category(category), flag(flag), code(code), detail(detail) {}

  // The record of a failure of that category.
  static TaskError Failure(int32_t category, int32_t code) { return TaskError(category, 1, code, 0); }
  // The record a cancelled step makes.
  static TaskError Cancelled() { return TaskError(kCategoryCancelled, 1, kCodeCancelled, 0); }
  bool IsSuccess() const { return category == 0 && flag == 0 && code == 0 && detail == 0; }

  int32_t category = 0;
  int32_t flag = 0;
  int32_t code = 0;
  int32_t detail = 0;
};

// Result codes of the service's runs (TaskDoneEvent::code).
enum ResultCode : int32_t {
  kResultOk = 0,
  kResultNoDownloadManager = 1,
  kResultCacheFileIsRoot = 2,
  kResultCacheFolderNotCreated = 3,
  kResultOldDescriptionNotDeleted = 4,
  kResultDownloadNotQueued = 5,
  kResultDownloadFailed = 6,
  kResultParseFailed = 7,
  kResultDatabaseFailed = 8,
  kResultSelectionFailed = 9,
  kResultBusy = 17,
  kResultCheckFailed = 19,
  kResultIoFailed = 20,
  kResultNoFreeSpace = 21,
  kResultCancelled = 22,
  kResultServerError = 23,
};

// The English text a preparation reports for the code; "" for a code without one.
const char* ResultCodeText(int32_t code);
// The code's text through the installed translator (the English text without one).
const char* TranslatedResultCodeText(int32_t code);
// The result code of a transaction that ended with the status (0 success)
// and the error that ended it.
int32_t ResultCodeOfTransaction(int32_t status, const TaskError& error);

} // namespace updaterlib

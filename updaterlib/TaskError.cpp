/*
 * Reduces a transaction's status and error to one result code, then turns a code into English text
 * that doubles as the key for its translation.
 */
#include "updaterlib/TaskError.h"

#include "ostrellib/core/Translator.h"

namespace updaterlib {

const char* ResultCodeText(int32_t code) {
  switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
      return "internal error";
    case 6:
      return "download failed";
    case 17:
      return "something went wrong and we don't know what";
    case 19:
      return "file integrity check failed";
    case 20:
      return "I/O";
    case 21:
      return "not enough free space";
    case 22:
      return "cancelled";
    case 24:
      return "unknown";
    case 25:
      return "network access was denied";
    // Reached by 0 but also by failures such as 7 and 23, so an empty text does not mean success.
    default:
      return "";
  }
}

const char* TranslatedResultCodeText(int32_t code) {
  const char* text = ResultCodeText(code);
  // An empty text has no translation (a catalogue keeps its header there).
  return *text == '\0' ? text : TranslateText(GetTranslator(), text);
}

int32_t ResultCodeOfTransaction(int32_t status, const TaskError& error) {
  // Tested before the category because an all-zero error has category 0, which the switch would
  // turn into 22, cancelled.
  if (status == 0) {
    return kResultOk;
  }
  switch (error.category) {
    case TaskError::kCategoryCancelled:
      return kResultCancelled;
    case TaskError::kCategoryDownload:
    case TaskError::kCategoryDownloadOther:
      return kResultDownloadFailed;
    case TaskError::kCategoryCheck:
      return kResultCheckFailed;
    case TaskError::kCategoryFileSystem:
      return kResultIoFailed;
    case TaskError::kCategoryDatabase:
      return kResultDatabaseFailed;
    // Category 6 and unlisted values end here as 17, whose text is the "something went wrong" one.
    default:
      return kResultBusy;
  }
}

} // namespace updaterlib

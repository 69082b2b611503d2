// The templates of the two progress dialogs of an installation: the
// download dialog (152) and the copy dialog (105).
#pragma once

#include "platform/ui/DialogTemplate.h"

platform::ui::DialogTemplate DownloadDialogTemplate();
platform::ui::DialogTemplate CopyDialogTemplate();

// The main dialog's template table.
#pragma once

#include "platform/ui/DialogTemplate.h"

platform::ui::DialogTemplate MainDialogTemplate();

// What the wizard's dialogs share: their title, the banner across the top of
// the step and result dialogs, message boxes by localisation key, and the
// way sizes are written.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "platform/ui/DialogTemplate.h"

class QWidget;

// Every dialog of the wizard carries this title, in every language.
inline constexpr const char* kWizardTitle = "Lumavika Wizard";

// The id of the banner image of the step and result dialogs.
inline constexpr int kIdDialogBanner = 1022;

// The banner across the top of a dialog of that width (dialog units) and the
// etched line below it; the banner's height is the one that keeps its
// picture's proportions. Returns the rows; *below is the first free row.
std::vector<platform::ui::ControlTemplate> BannerRows(int width, int* below);

// A message box with its caption and text looked up by key; the button pressed.
int DialogMessageBox(QWidget* parent, const char* captionKey, const char* textKey, unsigned style);

// The decimal separator of the wizard's language in force ('.' without a
// LocaleManager): what every size the wizard shows is written with.
char WizardDecimalSeparator();

// Bytes as megabytes with two decimals and "MB" ("1536.00 MB", "1536,00 MB"
// in German): bytes times 1/1024 twice, from the whole unsigned 64-bit value.
QString WizardMegabytesText(uint64_t bytes);

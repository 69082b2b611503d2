// Where dialogs take their texts from: a process-wide lookup from a
// localisation key to the text shown. Without one every text is empty.
#pragma once

#include <functional>

#include <QString>

namespace platform::ui {

using TextLookup = std::function<QString(const char* key)>;

// Installs the lookup (an empty function removes it).
void SetTextLookup(TextLookup lookup);
// The text of a key; empty without a lookup or for a null key.
QString LookUpText(const char* key);

} // namespace platform::ui

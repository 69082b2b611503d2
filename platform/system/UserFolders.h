// The user's own folders and per-user settings of the wizard.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The user's documents folder: $XDG_DOCUMENTS_DIR, else $HOME/Documents; no
// trailing '/'. Empty when neither the variable nor a home folder is known.
std::string GetDocumentsFolder();

// The per-user settings file of the wizard:
// "$XDG_CONFIG_HOME/Ostrel Software/LumavikaWizard.ini" ($XDG_CONFIG_HOME
// defaults to ~/.config). Empty when no home folder is known.
std::string GetUserSettingsPath();

// Reads a value of section [LumavikaWizard] of the per-user settings file
// (names ignore ASCII case; surrounding blanks and quotes are dropped).
// False when the file, the section or the value is missing. Read only.
bool ReadUserSetting(const char* name, std::string* value);
// The same value read as a decimal (or 0x hexadecimal) number.
bool ReadUserSettingNumber(const char* name, uint32_t* value);

} // namespace platform

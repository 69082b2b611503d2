// The wizard's texts and message boxes, by localisation key.
#pragma once

#include <QString>

class QWidget;

// The text of the key in the language in force; empty without a LocaleManager.
QString WizardText(const char* key);

// Makes the dialog layer take its texts from the LocaleManager.
void InstallWizardTextLookup();

// Makes Qt's own buttons and dialogs speak the language in force.
void ApplyLanguageToQt();

// A message box with caption and text looked up by key; returns the button pressed.
int WizardMessageBox(QWidget* parent, const char* captionKey, const char* textKey, unsigned style);

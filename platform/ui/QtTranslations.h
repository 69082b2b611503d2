// Qt's own texts (the standard buttons of message boxes, the file dialogs)
// in the program's language, from Qt's translation catalogues.
#pragma once

#include <QString>

namespace platform::ui {

// Makes Qt speak the language of the name ("de", "fr"); replaces the
// catalogue installed before. English, an empty name or a language Qt has
// no catalogue for leave Qt's own English texts; false then, except for
// English.
bool UseQtTranslations(const QString& languageName);

} // namespace platform::ui

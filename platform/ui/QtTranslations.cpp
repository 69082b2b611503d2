/*
 * Swaps the one installed Qt catalogue for that of another language, "de" loading qtbase_de.
 */
#include "platform/ui/QtTranslations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform::ui {

namespace {
// The installed catalogue; user-interface thread only.
std::unique_ptr<QTranslator>& InstalledCatalogue() {
  static std::unique_ptr<QTranslator> catalogue;
  return catalogue;
}
} // namespace

bool UseQtTranslations(const QString& languageName) {
  std::unique_ptr<QTranslator>& installed = InstalledCatalogue();
  // The old catalogue goes before the new one is tried, so a failed load leaves Qt's English texts
  // rather than the previous language.
  if (installed != nullptr) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  if (languageName.isEmpty() || languageName == QLatin1String("en")) return languageName == QLatin1String("en");
  auto catalogue = std::make_unique<QTranslator>();
  if (!catalogue->load(QLatin1String("qtbase_") + languageName, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  if (!QCoreApplication::installTranslator(catalogue.get())) return false;
  // installTranslator does not take ownership; the static pointer keeps the catalogue alive while
  // Qt uses it.
  installed = std::move(catalogue);
  return true;
}

} // namespace platform::ui

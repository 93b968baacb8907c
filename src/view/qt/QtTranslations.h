#pragma once
// Qt's own texts (the standard dialogs' buttons, column titles, context menus) in Russian, as the
// program's own texts are, whatever the desktop's language.
#include <QString>

class QCoreApplication;

namespace qtview {

// Where Qt's translations are looked for: Qt's own folder (Debian's qt6-translations-l10n).
QString QtTranslationsFolder();

// Installs qtbase_ru from that folder on the application; false when it is not there, and Qt's
// texts then stay English.
bool InstallRussianQtTexts(QCoreApplication& application);

}  // namespace qtview

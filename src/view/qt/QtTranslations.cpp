#include "view/qt/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace qtview {

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool InstallRussianQtTexts(QCoreApplication& application) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_ru"), QtTranslationsFolder())) return false;
    // The application owns it from here: it is asked for every text for as long as the program runs.
    translator->setParent(&application);
    return QCoreApplication::installTranslator(translator.release());
}

}  // namespace qtview

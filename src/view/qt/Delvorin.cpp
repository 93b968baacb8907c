// The desktop program: the K+ folder to work on, then the main window, the about window and the
// message loop until the main window closes.
#include <QApplication>
#include <QFile>
#include <QProcessEnvironment>

#include "app/UserDialogs.h"
#include "view/qt/DesktopProgram.h"
#include "view/qt/KPlusFolder.h"
#include "view/qt/QtTranslations.h"

int main(int argc, char** argv) {
    // The only argument is a K+ folder, so none reach Qt.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    // Hidden in the tray, the program has no window open; closing a box must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    qtview::InstallRussianQtTexts(application);

    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
    int exitCode = 0;
    const std::optional<qtview::KPlusStart> start = qtview::ChooseKPlusFolder(
        QCoreApplication::applicationFilePath(), arguments, QProcessEnvironment::systemEnvironment(), exitCode);
    if (!start) return exitCode;

    {
        qtview::DesktopOptions options;
        options.KPlusFolder = start->Folder;
        options.StartArguments = start->Arguments;
        qtview::DesktopProgram program(std::move(options));
        program.Show();
        exitCode = QApplication::exec();
        program.Finish();
    }
    return exitCode;
}

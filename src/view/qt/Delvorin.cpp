// The desktop program: the main window, the about window, the message loop until the main
// window closes.
#include <QApplication>

#include "app/UserDialogs.h"
#include "view/qt/DesktopProgram.h"

int main(int argc, char** argv) {
    // The program takes no options, so none reach Qt either.
    int qtArgc = argc > 0 ? 1 : 0;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    // Hidden in the tray, the program has no window open; closing a box must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    int exitCode = 0;
    {
        qtview::DesktopProgram program;
        program.Show();
        exitCode = QApplication::exec();
        program.Finish();
    }
    return exitCode;
}

#pragma once
// Which K+ folder the desktop program works on. Copied into a K+ folder it works there; installed
// elsewhere (the package puts it in /usr/bin) it takes the folder given as its only argument, else
// the one remembered for this user, else asks once with a folder dialog and remembers the answer.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace qtview {

// A folder that K+ or this program has used: cons.exe, receive or the settings file in it, names
// in any letter case.
bool IsKPlusFolder(const QString& folder, const QString& settingsName);

// Folders holding cons.exe under drive_c of the user's Wine prefixes: $WINEPREFIX, then ~/.wine.
QStringList KPlusFoldersInWinePrefixes(const QProcessEnvironment& environment);

// $XDG_CONFIG_HOME/delvorin/delvorin.conf (an absolute value only), else ~/.config/delvorin/delvorin.conf.
QString RememberedFolderFile(const QProcessEnvironment& environment);
// Empty when nothing is remembered or the folder is gone.
QString RememberedKPlusFolder(const QProcessEnvironment& environment);
bool RememberKPlusFolder(const QProcessEnvironment& environment, const QString& folder);

struct StartFolder {
    enum class Source { Own, Argument, Remembered, Ask, MissingArgument };
    Source From = Source::Ask;
    QString Folder;  // for MissingArgument, the argument as given
};

// Decides without asking; Ask means the dialog is needed.
StartFolder DecideStartFolder(const QString& executable, const QStringList& arguments,
                              const QProcessEnvironment& environment);

// The folder dialog, starting at the first offer, every offer in its side bar; empty when cancelled.
QString AskKPlusFolder(const QStringList& offers, QWidget* parent = nullptr);

struct KPlusStart {
    QString Folder;  // empty: the executable's own
    QStringList Arguments;  // what starts the program on that folder again; none for its own
};

// The whole choice, with the dialog and the error box for a folder that is not there. No value
// when there is nothing to work on; exitCode then tells why (0: the dialog was cancelled).
std::optional<KPlusStart> ChooseKPlusFolder(const QString& executable, const QStringList& arguments,
                                            const QProcessEnvironment& environment, int& exitCode);

}  // namespace qtview

/*
 * Settles which K+ folder the program works on and, when that needs the user, runs the dialog.
 * ChooseKPlusFolder drives it: DecideStartFolder tries the executable's own folder, a single
 * argument and the remembered folder in that order, without any window. Only when all of them fail
 * are the Wine prefixes searched, and what is found becomes the offers of AskKPlusFolder. The
 * answer is stored in the per-user settings file, where the next start's DecideStartFolder reads
 * it.
 */
#include "view/qt/KPlusFolder.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QSettings>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <deque>
#include <utility>

#include "app/UserDialogs.h"
#include "base/CodePage1251.h"
#include "view/qt/MessageBoxes.h"
#include "view/qt/QtText.h"

namespace qtview {
namespace {

// Reading and writing share this key; under another name, folders remembered earlier would no
// longer be found.
const QString kFolderKey = QStringLiteral("KPlusFolder");
// K+ sits a few levels below drive_c (C:\Consultant, C:\Program Files (x86)\Consultant Plus);
// the bounds keep a large prefix from holding the start up.
constexpr int kSearchDepth = 4;
// Counted for each prefix separately, since SearchPrefix starts its counter at zero.
constexpr int kSearchFolders = 20000;

// Lists the folder and compares names instead of asking for one path, because a file system that
// heeds case would miss CONS.EXE when asked for cons.exe. A folder that does not exist lists
// nothing and gives false.
bool HoldsEntry(const QDir& dir, const QString& name, QDir::Filters kind) {
    for (const QString& entry : dir.entryList(kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool HoldsConsExe(const QDir& dir) { return HoldsEntry(dir, QStringLiteral("cons.exe"), QDir::Files); }

// Drops only the last suffix: /opt/k/delvorin.exe gives delvorin.INI. A renamed executable
// therefore looks for a settings file of another name.
QString SettingsNameOf(const QString& executable) { return QFileInfo(executable).completeBaseName() + ".INI"; }

QString Absolute(const QString& folder) { return QDir::cleanPath(QDir(folder).absolutePath()); }

// Walks drive_c breadth first, so shallow folders are reached before the folder limit can end the
// search. Depth 0 is drive_c itself.
void SearchPrefix(const QString& prefix, QStringList& found) {
    const QDir driveC(prefix + "/drive_c");
    if (!driveC.exists()) return;
    std::deque<std::pair<QString, int>> queue{{driveC.absolutePath(), 0}};
    int visited = 0;
    while (!queue.empty() && visited < kSearchFolders) {
        // Copies the pair; a reference would dangle after pop_front.
        const auto [path, depth] = queue.front();
        queue.pop_front();
        ++visited;
        const QDir dir(path);
        // drive_c itself is never offered. A folder that matches is still searched further, so a
        // second K+ nested below it is found too.
        if (depth > 0 && HoldsConsExe(dir) && !found.contains(path)) found << path;
        // Folders at depth 4 are checked for cons.exe but not opened further: drive_c/a/b/c/d is
        // the deepest that can be found.
        if (depth == kSearchDepth) continue;
        // Links lead out of the prefix (the user's own folders); Windows' folder holds no K+.
        for (const QFileInfo& child : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            if (child.isSymLink()) continue;
            if (depth == 0 && child.fileName().compare(QStringLiteral("windows"), Qt::CaseInsensitive) == 0) continue;
            queue.emplace_back(child.absoluteFilePath(), depth + 1);
        }
    }
}

// The screen a parentless dialog opens on: the one under the mouse pointer.
const QScreen* ScreenOfDialog() {
    // screenAt gives null when the pointer is over no screen; the primary screen can be null as
    // well, which FitToScreen checks.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

// At twice the scale a 1280×1024 screen has 640×512 to give; the dialog takes what it wants up to
// nine tenths of that, so its buttons stay on the screen.
void FitToScreen(QWidget& dialog, QSize wanted) {
    const QScreen* screen = ScreenOfDialog();
    if (screen == nullptr) {
        dialog.resize(wanted);
        return;
    }
    const QRect room = screen->availableGeometry();
    // On 640×512 of free room, nine tenths are 576×461, so a wanted 760×480 shrinks to that. The
    // dialog's minimum size hint may push it up again, but never beyond the room itself.
    const QSize size = wanted.boundedTo(room.size() * 9 / 10).expandedTo(dialog.minimumSizeHint().boundedTo(room.size()));
    dialog.resize(size);
    dialog.move(room.center() - QPoint(size.width() / 2, size.height() / 2));
}

// The name takes the room the others leave; the type and the date are as wide as their texts, and
// a folder has no size to show.
void FitColumns(QFileDialog& dialog) {
    // The list is found by the object name it has inside Qt's own dialog, so DontUseNativeDialog
    // must be set first. If the name is not found, the columns stay as Qt made them.
    auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (list == nullptr) return;
    QHeaderView* header = list->header();
    // Otherwise the last column would take spare room as well, beside the stretched name.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Columns 1 and 2 of Qt's file model are the size and the type; both are hidden, which leaves
    // the date beside the name.
    list->setColumnHidden(1, true);
    list->setColumnHidden(2, true);
}

// The side bar shows the offered folders' names whole, unless they would take more than a third.
void FitSidebar(QFileDialog& dialog) {
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (sidebar == nullptr) return;
    const int needed = static_cast<const QAbstractItemView*>(sidebar)->sizeHintForColumn(0) + 2 * sidebar->frameWidth() +
                       sidebar->fontMetrics().averageCharWidth() * 2;
    // Needs the side bar's entries and the dialog's final width, so it runs after setSidebarUrls
    // and FitToScreen. A dialog 760 wide allows at most 253.
    sidebar->setMinimumWidth(std::min(needed, dialog.width() / 3));
}

}  // namespace

// One sign is enough. The kinds count: a plain file named receive or a folder named cons.exe does
// not.
bool IsKPlusFolder(const QString& folder, const QString& settingsName) {
    const QDir dir(folder);
    return HoldsConsExe(dir) || HoldsEntry(dir, QStringLiteral("receive"), QDir::Dirs) ||
           HoldsEntry(dir, settingsName, QDir::Files);
}

QStringList KPlusFoldersInWinePrefixes(const QProcessEnvironment& environment) {
    QStringList prefixes;
    const QString winePrefix = environment.value(QStringLiteral("WINEPREFIX"));
    // A relative WINEPREFIX is ignored. The variable's prefix goes first, so its folders lead the
    // offers and the dialog opens there.
    if (QDir::isAbsolutePath(winePrefix)) prefixes << QDir::cleanPath(winePrefix);
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    if (!home.isEmpty()) prefixes << QDir::cleanPath(home + "/.wine");
    // WINEPREFIX may name ~/.wine itself, which would otherwise be walked twice.
    prefixes.removeDuplicates();
    QStringList found;
    for (const QString& prefix : prefixes) SearchPrefix(prefix, found);
    return found;
}

QString RememberedFolderFile(const QProcessEnvironment& environment) {
    const QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (QDir::isAbsolutePath(config)) return QDir::cleanPath(config) + "/delvorin/delvorin.conf";
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    return QDir::cleanPath(home) + "/.config/delvorin/delvorin.conf";
}

QString RememberedKPlusFolder(const QProcessEnvironment& environment) {
    const QSettings settings(RememberedFolderFile(environment), QSettings::IniFormat);
    const QString folder = settings.value(kFolderKey).toString();
    // A folder that is gone is only passed over, not erased from the settings, so it counts again
    // once it is back, for instance on a remounted disk.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

bool RememberKPlusFolder(const QProcessEnvironment& environment, const QString& folder) {
    QSettings settings(RememberedFolderFile(environment), QSettings::IniFormat);
    settings.setValue(kFolderKey, folder);
    // Writes at once, so that the status below covers the writing too.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

StartFolder DecideStartFolder(const QString& executable, const QStringList& arguments,
                              const QProcessEnvironment& environment) {
    const QString own = QFileInfo(executable).absolutePath();
    // As before the package existed: the program beside the K+ files takes no argument.
    if (IsKPlusFolder(own, SettingsNameOf(executable))) return {StartFolder::Source::Own, own};
    // Two or more arguments are treated like none, and the remembered folder is tried next.
    if (arguments.size() == 1) {
        const QString given = arguments.front();
        if (!QFileInfo(given).isDir()) return {StartFolder::Source::MissingArgument, given};
        return {StartFolder::Source::Argument, Absolute(given)};
    }
    if (const QString remembered = RememberedKPlusFolder(environment); !remembered.isEmpty())
        return {StartFolder::Source::Remembered, Absolute(remembered)};
    return {StartFolder::Source::Ask, QString()};
}

QString AskKPlusFolder(const QStringList& offers, QWidget* parent) {
    QFileDialog dialog(parent, QString::fromUtf8("Delvorin: выберите папку Консультант +"));
    dialog.setObjectName(QStringLiteral("KPlusFolderDialog"));
    // Qt's own dialog, the same on every desktop (and one a test can answer).
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf8("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QString::fromUtf8("Папка К+:"));
    dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8("Выбрать"));
    dialog.setLabelText(QFileDialog::Reject, QString::fromUtf8("Отмена"));
    dialog.setLabelText(QFileDialog::FileType, QString::fromUtf8("Показаны:"));
    FitColumns(dialog);
    // Must come before FitSidebar, which measures the dialog's width.
    FitToScreen(dialog, QSize(760, 480));
    QList<QUrl> side;
    for (const QString& offer : offers) side << QUrl::fromLocalFile(offer);
    side << QUrl::fromLocalFile(QDir::homePath());
    dialog.setSidebarUrls(side);
    FitSidebar(dialog);
    dialog.setDirectory(offers.isEmpty() ? QDir::homePath() : offers.front());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return Absolute(dialog.selectedFiles().front());
}

// Each way out without a folder leaves its reason in exitCode: 2 for an argument that is no
// folder, 0 for a cancelled dialog.
std::optional<KPlusStart> ChooseKPlusFolder(const QString& executable, const QStringList& arguments,
                                            const QProcessEnvironment& environment, int& exitCode) {
    exitCode = 0;
    const StartFolder start = DecideStartFolder(executable, arguments, environment);
    switch (start.From) {
        case StartFolder::Source::Own:
            // Both fields stay empty: started again without arguments, the program finds its own
            // folder the same way.
            return KPlusStart{};
        case StartFolder::Source::Argument:
        case StartFolder::Source::Remembered:
            return KPlusStart{start.Folder, {start.Folder}};
        case StartFolder::Source::MissingArgument:
            ShowErrorBox(nullptr, QString::fromLatin1(kApplicationTitle),
                         base::W("Папка К+ не найдена: ") + FromQt(start.Folder));
            exitCode = 2;
            return std::nullopt;
        case StartFolder::Source::Ask:
            break;
    }
    // The disk search happens only here, so a start with a known folder does not wait for it.
    const QString chosen = AskKPlusFolder(KPlusFoldersInWinePrefixes(environment));
    if (chosen.isEmpty()) return std::nullopt;
    // Not remembered: the program still works on it now and asks again next time.
    RememberKPlusFolder(environment, chosen);
    return KPlusStart{chosen, {chosen}};
}

}  // namespace qtview

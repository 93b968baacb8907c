#pragma once
// The pictures compiled into the program.
#include <QIcon>
#include <QPixmap>

namespace qtview {

// The program's icon in all its sizes: windows, tray, about box.
QIcon ProgramIcon();
// The main window's decoration.
QPixmap BannerPicture();
// The main window's "about" picture.
QPixmap AboutPicture();

}  // namespace qtview

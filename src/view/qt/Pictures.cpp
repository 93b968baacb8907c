/*
 * Loads the icon and pictures from embedded Qt resources by fixed paths, which must match the
 * names in the resource collection.
 */
#include "view/qt/Pictures.h"

namespace qtview {

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 90, 128, 256})
        icon.addFile(QStringLiteral(":/delvorin/delvorin-%1.png").arg(size), QSize(size, size));
    return icon;
}

QPixmap BannerPicture() { return QPixmap(QStringLiteral(":/delvorin/banner.png")); }

QPixmap AboutPicture() { return QPixmap(QStringLiteral(":/delvorin/about.png")); }

}  // namespace qtview

/*
 * Turns a left press followed by a left release inside the widget's rectangle into Clicked; a
 * release outside it, or of another button, emits nothing.
 */
#include "platform/qt/ClickablePicture.h"

#include <QMouseEvent>

namespace qtview {

void ClickablePicture::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickablePicture::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) emit Clicked();
}

}  // namespace qtview

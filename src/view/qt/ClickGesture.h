#pragma once
// A left-button press and release over the same surface make a click. The widget says which
// points are its surface, so a panel can leave out the children laid on it.
#include <QMouseEvent>
#include <QWidget>

namespace qtview {

class ClickGesture {
public:
    void Press(QMouseEvent* event, bool onSurface) {
        pressed_ = event->button() == Qt::LeftButton && onSurface;
        event->accept();
    }

    // True when this release completes a click.
    bool Release(QMouseEvent* event, const QWidget& widget, bool onSurface) {
        const bool click = pressed_ && event->button() == Qt::LeftButton &&
                           widget.rect().contains(event->position().toPoint()) && onSurface;
        pressed_ = false;
        event->accept();
        return click;
    }

private:
    bool pressed_ = false;
};

}  // namespace qtview

#pragma once
// A picture that acts on a left click, as a window's small image does.
#include <QLabel>

#include "view/qt/ClickGesture.h"

namespace qtview {

class ClickablePicture : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ClickGesture click_;
};

}  // namespace qtview

/*
 * Emits Clicked for a left press and release anywhere within the picture's own rectangle.
 */
#include "view/qt/ClickablePicture.h"

namespace qtview {

void ClickablePicture::mousePressEvent(QMouseEvent* event) { click_.Press(event, true); }

void ClickablePicture::mouseReleaseEvent(QMouseEvent* event) {
    if (click_.Release(event, *this, true)) emit Clicked();
}

}  // namespace qtview

/*
 * Builds the about window from a TAboutBox and passes clicks on its panel back to that model.
 * Captions, colours and sizes are read once, in the constructor, so a later change to the model
 * does not show here. A press and a release on the bare panel go through ClickGesture, come out as
 * Clicked and end in Panel1Click, while the OK button simply accepts the dialog. The window is
 * centred again at each showing.
 */
#include "view/qt/AboutBoxView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "view/qt/QtText.h"

namespace qtview {

namespace {

// QColor ignores the top byte of a QRgb, so 0x00RRGGBB gives an opaque colour.
QColor FromRgb(unsigned rgb) { return QColor(static_cast<QRgb>(rgb)); }

// The palette alone is not enough: a plain child widget leaves its background to the parent unless
// it fills it itself.
void Paint(QWidget* widget, unsigned rgb) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, FromRgb(rgb));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Plain text is set first, so that Qt does not take a caption with angle brackets for rich text.
QLabel* PlainLabel(const std::string& cp1251, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(ToQt(cp1251));
    return label;
}

}  // namespace

// A click on a child arrives here too, since labels pass it on.
void LinkPanel::mousePressEvent(QMouseEvent* event) {
    // childAt gives null where no child lies, which means the point is the panel's own surface.
    click_.Press(event, childAt(event->position().toPoint()) == nullptr);
}

void LinkPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Outside the panel childAt is null as well, so it is the rectangle test in Release that
    // rejects a button let go out there.
    if (click_.Release(event, *this, childAt(event->position().toPoint()) == nullptr)) emit Clicked();
}

// The model is held by reference and must outlive the window. CustomizeWindowHint turns off the
// default decorations, leaving the title, system menu and close button named here.
AboutBoxView::AboutBoxView(TAboutBox& model, const QIcon& programIcon, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      model_(model) {
    setWindowTitle(ToQt(model.Caption));
    setModal(true);
    Paint(this, model.Color);

    panel_ = new LinkPanel(this);
    panel_->setFrameStyle(QFrame::Panel | (model.Panel1.Lowered ? QFrame::Sunken : QFrame::Raised));
    panel_->setLineWidth(2);
    Paint(panel_, model.Panel1.Color);
    if (model.Panel1.HandCursor) panel_->setCursor(Qt::PointingHandCursor);
    if (model.ShowHint) panel_->setToolTip(ToQt(model.Panel1.Hint));

    icon_ = new QLabel(panel_);
    icon_->setFixedSize(model.ProgramIcon.Width, model.ProgramIcon.Height);
    // Needs the fixed size set just before, since it asks for a pixmap of the label's size.
    icon_->setPixmap(programIcon.pixmap(icon_->size()));
    // A child without a cursor of its own would show the panel's hand, though a click on it does
    // nothing.
    icon_->setCursor(Qt::ArrowCursor);

    productName_ = PlainLabel(model.ProductName.Caption, panel_);
    QFont nameFont = productName_->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.25);
    nameFont.setBold(true);
    productName_->setFont(nameFont);
    productName_->setCursor(Qt::ArrowCursor);

    version_ = PlainLabel(model.Version.Caption, panel_);
    version_->setCursor(Qt::ArrowCursor);

    auto* texts = new QVBoxLayout;
    // This stretch and the one at the end share the spare height, which centres both labels beside
    // the icon.
    texts->addStretch();
    texts->addWidget(productName_);
    texts->addSpacing(12);
    texts->addWidget(version_);
    texts->addStretch();

    auto* panelLayout = new QHBoxLayout(panel_);
    panelLayout->setContentsMargins(14, 14, 18, 14);
    panelLayout->setSpacing(16);
    panelLayout->addWidget(icon_, 0, Qt::AlignTop);
    panelLayout->addLayout(texts);
    panelLayout->addStretch();

    ok_ = new QPushButton(ToQt(model.OKButton.Caption), this);
    ok_->setDefault(model.OKButton.Default);
    ok_->setAutoDefault(true);
    ok_->setMinimumWidth(88);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(panel_);
    layout->addLayout(buttons);
    // Ties the window to the layout's size hint, so it fits its texts and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(panel_, &LinkPanel::Clicked, this, [this] { model_.Panel1Click(); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutBoxView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ok_->setFocus();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame includes the title bar, and move() places the frame's corner. A 400 by 240
        // frame on an available area of 1920 by 1040 at the origin goes to (760, 400).
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

}  // namespace qtview

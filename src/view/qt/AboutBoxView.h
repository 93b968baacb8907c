#pragma once
// The about window on screen, viewing a TAboutBox.
#include <QDialog>
#include <QFrame>

#include "app/About.h"
#include "view/qt/ClickGesture.h"

class QLabel;
class QPushButton;

namespace qtview {

// The lowered panel; only a click on its own surface counts, not one on the picture or a label.
class LinkPanel : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ClickGesture click_;
};

class AboutBoxView : public QDialog {
    Q_OBJECT
public:
    explicit AboutBoxView(TAboutBox& model, const QIcon& programIcon, QWidget* parent = nullptr);

    LinkPanel* Panel1() const { return panel_; }
    QLabel* ProgramIcon() const { return icon_; }
    QLabel* ProductName() const { return productName_; }
    QLabel* Version() const { return version_; }
    QPushButton* OKButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    TAboutBox& model_;
    LinkPanel* panel_;
    QLabel* icon_;
    QLabel* productName_;
    QLabel* version_;
    QPushButton* ok_;
};

}  // namespace qtview

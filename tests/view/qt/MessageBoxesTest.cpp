#include "view/qt/MessageBoxes.h"

#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "base/CodePage1251.h"

namespace {

// What desktops whose theme puts icons on dialog buttons tell Qt.
class IconButtonsStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Opens the box, notes whether its OK button carries an icon, and presses it.
bool OkHasIcon(const std::function<void()>& open) {
    bool hasIcon = false, seen = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || seen) return;
        seen = true;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        hasIcon = ok != nullptr && !ok->icon().isNull();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    answer.start();
    open();
    return hasIcon;
}

}  // namespace

// The boxes' OK buttons carry only their text, whatever the desktop's theme would add.
class MessageBoxesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(new IconButtonsStyle); }

    void okButtonsCarryNoThemeIcon() {
        // The staging works: a plain box under this style gets the icon.
        QVERIFY(OkHasIcon([] { QMessageBox(QMessageBox::NoIcon, "t", "x", QMessageBox::Ok).exec(); }));
        QVERIFY(!OkHasIcon([] { qtview::ShowMessageBox(nullptr, "Delvorin", base::W("Обновление Консультант + не запущено")); }));
        QVERIFY(!OkHasIcon([] { qtview::ShowErrorBox(nullptr, "Delvorin", "Connect timed out."); }));
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"

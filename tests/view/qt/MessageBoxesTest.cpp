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

// Asks, and answers with one key press once the box is up.
bool AnswerByKey(int key, Qt::KeyboardModifiers modifiers) {
    QTimer answer;
    answer.setInterval(20);
    int ticks = 0;
    bool sent = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        // A key the box does not take leaves it up: "Нет" after a second, so the case fails at once.
        if (++ticks > 50) return box->reject();
        // The buttons' letters count in the active window only, which the box becomes a moment
        // after it shows.
        if (sent || !box->isActiveWindow()) return;
        sent = true;
        // keyClick takes Latin-1 keys only; a Cyrillic one goes with its text, as a keyboard sends it.
        const QString text = key < 0x100 ? QString() : QString(QChar(key)).toLower();
        QTest::sendKeyEvent(QTest::Click, box, static_cast<Qt::Key>(key), text, modifiers);
    });
    answer.start();
    return qtview::AskBox(nullptr, "Delvorin", base::W("Отправить USR сейчас?"));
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

    // A question is answered from the keyboard: the buttons' letters, and Enter and Escape for "Нет".
    void questionsAnswerFromTheKeyboard() {
        QVERIFY(AnswerByKey(0x0414, Qt::AltModifier));    // Alt+Д
        QVERIFY(!AnswerByKey(0x041D, Qt::AltModifier));   // Alt+Н
        QVERIFY(!AnswerByKey(Qt::Key_Return, Qt::NoModifier));
        QVERIFY(!AnswerByKey(Qt::Key_Escape, Qt::NoModifier));
    }
};

QTEST_MAIN(MessageBoxesTest)
#include "MessageBoxesTest.moc"

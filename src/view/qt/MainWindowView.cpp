#include "view/qt/MainWindowView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <iterator>

#include "base/TextUtil.h"
#include "view/qt/ClickablePicture.h"
#include "view/qt/Pictures.h"
#include "view/qt/QtText.h"

namespace qtview {

namespace {

// The format is fixed before the text is set, so a caption with angle brackets is shown literally
// and not guessed to be rich text.
QLabel* PlainLabel(const std::string& cp1251, QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(ToQt(cp1251));
    return label;
}

// Works on a copy, so the label's other font settings carry over: 10 points at 1.35 give 13.5.
QFont Scaled(QFont font, double factor, bool bold) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// The memo shows the lines as they are; the CR LF of the model's text is no line of its own.
QString MemoText(const TMemo& memo) {
    // Joined with bare line feeds, the form toPlainText returns, so ShowMemo can compare the two
    // directly.
    QStringList lines;
    for (const std::string& line : memo.Lines()) lines.push_back(ToQt(line));
    return lines.join(QLatin1Char('\n'));
}

// The caption with its Alt letter underlined: the first letter of `word`, where the caption holds it.
QString WithAltLetter(const QString& caption, const QString& word) {
    QString text = caption;
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const int at = text.indexOf(word);
    if (at >= 0) text.insert(at, QLatin1Char('&'));
    return text;
}

// A label whose Alt letter puts the focus into its field.
void LabelFor(QLabel* label, QWidget* field, const QString& word) {
    label->setText(WithAltLetter(label->text(), word));
    label->setBuddy(field);
}

// The letter field: Tab leaves it as it leaves every field, and so does Ctrl+Tab, which a text
// field keeps for itself elsewhere; Enter still makes a new line.
class LetterEdit final : public QPlainTextEdit {
public:
    explicit LetterEdit(QWidget* parent) : QPlainTextEdit(parent) { setTabChangesFocus(true); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
        if (tab && event->modifiers().testFlag(Qt::ControlModifier)) {
            const bool back = event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier);
            focusNextPrevChild(!back);
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// Gives an index that is always valid for edits_: "Edit9" gives 9, while "Edit0", "Edit10" and
// "Status" give 0, the slot that holds no widget.
int FieldNumber(const std::string& controlName) {
    if (controlName.size() != 5 || controlName.compare(0, 4, "Edit") != 0) return 0;
    const char digit = controlName[4];
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

}  // namespace

MainWindowView::MainWindowView(TForm1& model, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      model_(model) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ToQt(model.Caption));
    setToolTip(ToQt(model.Hint));

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(BannerPicture());

    QLabel* title = PlainLabel(model.Label1.Caption, this, "Label1");
    title->setFont(Scaled(title->font(), 1.35, true));
    title->setAlignment(Qt::AlignCenter);

    about_ = new ClickablePicture(this);
    about_->setObjectName(QStringLiteral("Image2"));
    about_->setPixmap(AboutPicture());
    about_->setCursor(Qt::PointingHandCursor);
    about_->setToolTip(ToQt(model.Image2.Hint));

    auto* top = new QHBoxLayout;
    top->addWidget(image1, 0, Qt::AlignVCenter);
    top->addWidget(title, 1);
    top->addWidget(about_, 0, Qt::AlignTop);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(4);
    QLabel* clientTitle = PlainLabel(model.Label3.Caption, this, "Label3");
    fields->addWidget(clientTitle);
    fields->addWidget(AddEdit("Edit2", model.Edit2));
    LabelFor(clientTitle, edits_[2], QString::fromUtf8("Название"));
    fields->addSpacing(6);
    QLabel* recipientTitle = PlainLabel(model.Label2.Caption, this, "Label2");
    fields->addWidget(recipientTitle);
    fields->addWidget(AddEdit("Edit4", model.Edit4));
    LabelFor(recipientTitle, edits_[4], QString::fromUtf8("адрес"));
    fields->addSpacing(10);
    QLabel* serverTitle = PlainLabel(model.Label4.Caption, this, "Label4");
    serverTitle->setFont(Scaled(serverTitle->font(), 1.0, true));
    fields->addWidget(serverTitle);
    fields->addWidget(AddEdit("Edit3", model.Edit3));
    // The server settings' letter leads to their first field, the sender.
    LabelFor(serverTitle, edits_[3], QString::fromUtf8("сервера"));
    fields->addWidget(AddEdit("Edit5", model.Edit5));
    fields->addWidget(AddEdit("Edit8", model.Edit8));
    fields->addWidget(AddEdit("Edit9", model.Edit9));
    edits_[9]->setEchoMode(QLineEdit::Password);
    fields->addStretch();

    memo_ = new LetterEdit(this);
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setMinimumSize(240, 200);
    memo_->setPlainText(MemoText(model.Memo1));
    connect(memo_, &QPlainTextEdit::textChanged, this, [this] {
        if (showingMemo_) return;
        typing_ = true;
        model_.Memo1.TypeText(FromQt(memo_->toPlainText()));
        typing_ = false;
    });

    auto* letter = new QVBoxLayout;
    letter->setSpacing(4);
    QLabel* letterTitle = PlainLabel(model.Label5.Caption, this, "Label5");
    LabelFor(letterTitle, memo_, QString::fromUtf8("текст"));
    letter->addWidget(letterTitle);
    letter->addWidget(memo_, 1);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(16);
    middle->addLayout(fields, 1);
    middle->addLayout(letter, 1);

    remember_ = new QCheckBox(WithAltLetter(ToQt(model.CheckBox1Caption), QString::fromUtf8("З")), this);
    remember_->setObjectName(QStringLiteral("CheckBox1"));
    remember_->setChecked(model.CheckBox1.Checked());
    connect(remember_, &QCheckBox::clicked, this, [this](bool checked) {
        typing_ = true;
        model_.CheckBox1.SetChecked(checked);
        typing_ = false;
    });

    send_ = new QPushButton(WithAltLetter(ToQt(model.Button1.Caption), QString::fromUtf8("О")), this);
    send_->setObjectName(QStringLiteral("Button1"));
    // Enter anywhere but in the letter and on another button sends (see keyPressEvent).
    send_->setDefault(true);
    test_ = new QPushButton(this);
    test_->setObjectName(QStringLiteral("Button3"));
    ShowTestLetterCaption();
    exit_ = new QPushButton(WithAltLetter(ToQt(model.Button2.Caption), QString::fromUtf8("В")), this);
    exit_->setObjectName(QStringLiteral("Button2"));
    for (QPushButton* button : {send_, test_, exit_}) button->setMinimumWidth(110);
    connect(test_, &QPushButton::clicked, this, [this] { model_.Dispatch(&TForm1::Button3Click); });
    connect(send_, &QPushButton::clicked, this, [this] { model_.Dispatch(&TForm1::Button1Click); });
    connect(exit_, &QPushButton::clicked, this, [this] { model_.Dispatch(&TForm1::Button2Click); });
    connect(about_, &ClickablePicture::Clicked, this, [this] { model_.Dispatch(&TForm1::Image2Click); });

    log_ = new QPushButton(WithAltLetter(ToQt(model.Button4.Caption), QString::fromUtf8("Ж")), this);
    log_->setObjectName(QStringLiteral("Button4"));
    log_->setFlat(true);
    // As in a dialog: Enter presses the focused button.
    for (QPushButton* button : {send_, test_, exit_, log_}) button->setAutoDefault(true);
    connect(log_, &QPushButton::clicked, this, [this] { model_.Dispatch(&TForm1::Button4Click); });

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("StatusLine"));
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setMargin(4);
    ShowStatus();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(remember_);
    bottom->addWidget(log_);
    bottom->addStretch();
    bottom->addWidget(send_);
    bottom->addWidget(test_);
    bottom->addWidget(exit_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addWidget(status_);
    layout->addLayout(bottom);
    // No maximize button, and no resizing either: the layout has one sensible size.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The window's visual order: the fields top to bottom, the letter, then the bottom row.
    QWidget* const order[] = {edits_[2], edits_[4], edits_[3], edits_[5], edits_[8], edits_[9],
                              memo_,     remember_, log_,      send_,     test_,     exit_};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    model_.OnChanged = [this](const std::string& controlName) {
        if (typing_) return;
        if (controlName == "Memo1")
            ShowMemo();
        else if (controlName == "CheckBox1")
            remember_->setChecked(model_.CheckBox1.Checked());
        else if (controlName == "Visible")
            FollowModelVisibility();
        else if (controlName == "Status")
            ShowStatus();
        else if (controlName == "Button3")
            ShowTestLetterState();
        else
            ShowField(controlName);
    };
}

// The lambda holds this, and the model lives on, so it must not be left with a callback into a
// destroyed window.
MainWindowView::~MainWindowView() { model_.OnChanged = nullptr; }

QLineEdit* MainWindowView::AddEdit(const char* name, TEdit& field) {
    auto* edit = new QLineEdit(ToQt(field.Text()), this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(230);
    edit->setCursorPosition(0);
    if (!field.Hint.empty()) edit->setToolTip(ToQt(field.Hint));
    ShowPlaceholder(edit, field);
    edits_[FieldNumber(name)] = edit;
    // textEdited comes from the user only, so the model's own changes do not echo back.
    connect(edit, &QLineEdit::textEdited, this, [this, &field](const QString& text) {
        typing_ = true;
        field.SetText(FromQt(text));
        typing_ = false;
    });
    return edit;
}

void MainWindowView::ShowPlaceholder(QLineEdit* edit, const TEdit& field) {
    // Grey while the field is empty; it is never the field's text.
    if (!field.Placeholder.empty()) edit->setPlaceholderText(ToQt(base::Trim(field.Placeholder)));
}

// Both arrays are indexed by the same number, so "Edit8" reads edits_[8] and model_.Edit8. Number
// 0 and fields without a widget stop at the null check, so the null entry in fields is never
// dereferenced.
void MainWindowView::ShowField(const std::string& controlName) {
    const int number = FieldNumber(controlName);
    QLineEdit* edit = edits_[number];
    if (edit == nullptr) return;
    const TEdit* fields[] = {nullptr,       &model_.Edit1, &model_.Edit2, &model_.Edit3, &model_.Edit4,
                             &model_.Edit5, &model_.Edit6, &model_.Edit7, &model_.Edit8, &model_.Edit9};
    const QString text = ToQt(fields[number]->Text());
    // Setting equal text would still move the cursor to the start, so it is skipped.
    if (edit->text() != text) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
}

void MainWindowView::ShowMemo() {
    const QString text = MemoText(model_.Memo1);
    // setPlainText resets the cursor and the undo history, so it runs only when the text really
    // differs.
    if (memo_->toPlainText() == text) return;
    // textChanged fires inside setPlainText, so the flag has to be up around that call to stop the
    // text going back to the model.
    showingMemo_ = true;
    memo_->setPlainText(text);
    showingMemo_ = false;
}

void MainWindowView::ShowTestLetterState() {
    test_->setEnabled(!model_.TestLetterBusy());
    ShowTestLetterCaption();
    emit TestLetterChanged();
}

void MainWindowView::ShowTestLetterCaption() {
    // While busy the button can do nothing, so its caption has no letter.
    test_->setText(model_.TestLetterBusy() ? ToQt(model_.Button3BusyCaption)
                                           : WithAltLetter(ToQt(model_.Button3.Caption), QString::fromUtf8("П")));
}

void MainWindowView::ShowStatus() {
    const QString text = ToQt(model_.StatusText());
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
    emit StatusChanged();
}

void MainWindowView::FollowModelVisibility() {
    if (model_.Visible()) {
        // Clears just the minimized bit and keeps the other state bits; otherwise show() would
        // bring the window back minimized.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
    } else {
        hide();
    }
}

// Centres the window on its first show only, so one returning from the tray stays where the user
// left it. The base class runs first. In an 1920 by 1040 area starting at 0,0, an 800 by 600 frame
// goes to 560,220.
void MainWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!firstShow_) return;
    firstShow_ = false;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // Focus starts on this button instead of in the first text field.
    exit_->setFocus();
}

void MainWindowView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A window the model already counts as hidden is left alone, so hiding is not asked for twice.
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !model_.Visible()) return;
    // The minimize button sends the window to the tray; done after the state change has
    // been handled, not inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Checked again because the window may have been restored or hidden before the queued
            // call runs. With this as its context, the call is dropped if the window is destroyed
            // first.
            if (isMinimized() && model_.Visible()) model_.Dispatch(&TForm1::RzTrayIcon1MinimizeApp);
        },
        Qt::QueuedConnection);
}

void MainWindowView::keyPressEvent(QKeyEvent* event) {
    // What reaches the window was not taken by a field: the letter keeps its Enter, a focused
    // button presses itself.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (send_->isEnabled()) send_->click();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        // To the tray, as the minimize button does.
        model_.Dispatch(&TForm1::RzTrayIcon1MinimizeApp);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MainWindowView::closeEvent(QCloseEvent* event) {
    // The system menu's close ends the program as "Выход" does, asking first while a job is pending.
    if (!model_.Closed()) model_.Dispatch(&TForm1::Button2Click);
    // Read again after Dispatch, which may have closed the model. If the user declined, it is
    // still open and the event is ignored, so the window stays.
    if (model_.Closed())
        event->accept();
    else
        event->ignore();
}

}  // namespace qtview

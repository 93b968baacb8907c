#pragma once
// The main window on screen, viewing a TForm1: fields and model stay in step both ways.
#include <QWidget>

#include <string>

#include "app/Unit1.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qtview {

class ClickablePicture;

class MainWindowView : public QWidget {
    Q_OBJECT
public:
    // The view takes the model's OnChanged; the model must outlive it.
    explicit MainWindowView(TForm1& model, QWidget* parent = nullptr);
    ~MainWindowView() override;

    // Shows or hides the window as the model says.
    void FollowModelVisibility();

signals:
    // The model's job status changed; the status line already shows it.
    void StatusChanged();
    // A test letter started or ended; the button already shows it.
    void TestLetterChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* AddEdit(const char* name, TEdit& field);
    static void ShowPlaceholder(QLineEdit* edit, const TEdit& field);
    void ShowField(const std::string& controlName);
    void ShowMemo();
    void ShowStatus();
    void ShowTestLetterState();
    void ShowTestLetterCaption();

    TForm1& model_;
    QLineEdit* edits_[10] = {};  // by the field's number; Edit1, Edit6 and Edit7 have none
    QPlainTextEdit* memo_ = nullptr;
    QCheckBox* remember_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* exit_ = nullptr;
    QPushButton* test_ = nullptr;
    QPushButton* log_ = nullptr;
    QLabel* status_ = nullptr;
    ClickablePicture* about_ = nullptr;
    bool firstShow_ = true;
    bool typing_ = false;       // the change being reported came from this view
    bool showingMemo_ = false;  // the memo is being set from the model
};

}  // namespace qtview

/*
 * Creates the models, views and tray icon in the order they depend on each other, and ties them
 * together. Tray actions enter the form through Dispatch, and the main window's signals bring the
 * tray's hint and test item up to date. Finish runs the form's destruction event once, whether
 * called directly or by the destructor.
 */
#include "view/qt/DesktopProgram.h"

#include <QAction>

#include <utility>

#include "view/qt/Pictures.h"
#include "view/qt/QtText.h"

namespace qtview {

// The main window does not exist yet, so dialogs_ gets a function that looks it up when called
// instead of a pointer.
DesktopProgram::DesktopProgram(DesktopOptions options)
    : host_(std::move(options.ExeName), std::move(options.KPlusFolder), std::move(options.StartArguments)),
      dialogs_([this] { return static_cast<QWidget*>(mainWindow_.get()); }) {
    form_ = std::make_unique<TForm1>(host_, dialogs_, timers_, std::move(options.Services));
    // Runs before the view is made, so the view starts from a form already set up; until then the
    // parent lookup yields null.
    form_->Dispatch(&TForm1::FormCreate);
    mainWindow_ = std::make_unique<MainWindowView>(*form_);
    mainWindow_->setWindowIcon(ProgramIcon());

    about_ = std::make_unique<TAboutBox>(*options.Shell);
    form_->Dispatch([this] { about_->LoadWebAddress(form_->SettingsPath()); });
    aboutWindow_ = std::make_unique<AboutBoxView>(*about_, ProgramIcon(), mainWindow_.get());

    mailLog_ = std::make_unique<MailLogView>(form_->MailLog, ProgramIcon());

    tray_ = std::make_unique<TrayIcon>(ProgramIcon(), ToQt(form_->TrayHint()));
    tray_->OnRestore = [this] { form_->Dispatch(&TForm1::RzTrayIcon1Click); };
    tray_->AddMenuItem(ToQt(form_->MenuOpen.Caption), [this] { form_->Dispatch(&TForm1::RzTrayIcon1Click); });
    QAction* test =
        tray_->AddMenuItem(ToQt(form_->MenuTest.Caption), [this] { form_->Dispatch(&TForm1::Button3Click); });
    tray_->AddMenuItem(ToQt(form_->MenuLog.Caption), [this] { form_->Dispatch(&TForm1::Button4Click); });
    tray_->AddMenuItem(ToQt(form_->MenuExit.Caption), [this] { form_->Dispatch(&TForm1::Button2Click); });
    QObject::connect(mainWindow_.get(), &MainWindowView::StatusChanged, tray_.get(),
                     [this] { tray_->SetHint(ToQt(form_->TrayHint())); });
    // The action is the receiver, so the connection ends with it and the captured pointer is not
    // used afterwards.
    QObject::connect(mainWindow_.get(), &MainWindowView::TestLetterChanged, test,
                     [this, test] { test->setEnabled(!form_->TestLetterBusy()); });
    host_.Attach(mainWindow_.get(), aboutWindow_.get(), tray_.get(), mailLog_.get());
}

// host_ is declared before the windows and so is destroyed after them; its pointers are cleared
// while they are still valid.
DesktopProgram::~DesktopProgram() {
    Finish();
    host_.Attach(nullptr, nullptr, nullptr);
}

void DesktopProgram::Show() {
    tray_->Show();
    mainWindow_->FollowModelVisibility();
}

void DesktopProgram::Finish() {
    if (finished_) return;
    // Set before the event is dispatched, so a call arriving during FormDestroy returns at once.
    finished_ = true;
    mainWindow_->hide();
    mailLog_->hide();
    form_->Dispatch(&TForm1::FormDestroy);
    tray_->Remove();
}

}  // namespace qtview

#include "view/qt/DesktopProgram.h"

#include <utility>

#include "view/qt/Pictures.h"
#include "view/qt/QtText.h"

namespace qtview {

DesktopProgram::DesktopProgram(DesktopOptions options)
    : host_(std::move(options.ExeName), std::move(options.KPlusFolder), std::move(options.StartArguments)),
      dialogs_([this] { return static_cast<QWidget*>(mainWindow_.get()); }) {
    form_ = std::make_unique<TForm1>(host_, dialogs_, timers_, std::move(options.Services));
    form_->Dispatch(&TForm1::FormCreate);
    mainWindow_ = std::make_unique<MainWindowView>(*form_);
    mainWindow_->setWindowIcon(ProgramIcon());

    about_ = std::make_unique<TAboutBox>(*options.Shell);
    form_->Dispatch([this] { about_->LoadWebAddress(form_->SettingsPath()); });
    aboutWindow_ = std::make_unique<AboutBoxView>(*about_, ProgramIcon(), mainWindow_.get());

    tray_ = std::make_unique<TrayIcon>(ProgramIcon(), ToQt(form_->RzTrayIcon1.Hint));
    tray_->OnRestore = [this] { form_->Dispatch(&TForm1::RzTrayIcon1Click); };
    host_.Attach(mainWindow_.get(), aboutWindow_.get(), tray_.get());
}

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
    finished_ = true;
    mainWindow_->hide();
    form_->Dispatch(&TForm1::FormDestroy);
    tray_->Remove();
}

}  // namespace qtview

#include "view/win32/DesktopProgram.h"

#include <utility>

#include "base/Exception.h"
#include "view/win32/Pictures.h"
#include "view/win32/WideText.h"

namespace win32view {

DesktopProgram::DesktopProgram(DesktopOptions options)
    : host_(std::move(options.ExeName)),
      dialogs_([this] { return mainWindow_ != nullptr ? mainWindow_->Handle() : HWND{}; }) {
    form_ = std::make_unique<TForm1>(host_, dialogs_, timers_, std::move(options.Services));
    form_->Dispatch(&TForm1::FormCreate);
    mainWindow_ = std::make_unique<MainWindow>(*form_);

    about_ = std::make_unique<TAboutBox>(*options.Shell);
    form_->Dispatch([this] { about_->LoadWebAddress(form_->SettingsPath()); });
    aboutWindow_ = std::make_unique<AboutWindow>(*about_, mainWindow_->Handle());

    mailLog_ = std::make_unique<MailLogWindow>(form_->MailLog, mainWindow_->Handle());

    tray_ = std::make_unique<TrayIcon>(ProgramIcon(GetSystemMetrics(SM_CXSMICON)), ToWide(form_->TrayHint()));
    tray_->OnRestore = [this] { form_->Dispatch(&TForm1::RzTrayIcon1Click); };
    tray_->AddMenuItem(ToWide(form_->MenuOpen.Caption), [this] { form_->Dispatch(&TForm1::RzTrayIcon1Click); });
    const int test =
        tray_->AddMenuItem(ToWide(form_->MenuTest.Caption), [this] { form_->Dispatch(&TForm1::Button3Click); });
    tray_->AddMenuItem(ToWide(form_->MenuLog.Caption), [this] { form_->Dispatch(&TForm1::Button4Click); });
    tray_->AddMenuItem(ToWide(form_->MenuExit.Caption), [this] { form_->Dispatch(&TForm1::Button2Click); });
    mainWindow_->OnStatusChanged = [this] { tray_->SetHint(ToWide(form_->TrayHint())); };
    mainWindow_->OnTestLetterChanged = [this, test] { tray_->EnableMenuItem(test, !form_->TestLetterBusy()); };
    host_.Attach(mainWindow_.get(), aboutWindow_.get(), tray_.get(), mailLog_.get());
}

DesktopProgram::~DesktopProgram() {
    Finish();
    // Members die in reverse order, so the host outlives the windows and must drop its pointers to
    // them first.
    host_.Attach(nullptr, nullptr, nullptr, nullptr);
}

void DesktopProgram::Show() {
    tray_->Show();
    mainWindow_->FollowModelVisibility();
}

int DesktopProgram::Run() {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return 1;
        if (PreTranslate(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool DesktopProgram::PreTranslate(MSG& message) {
    return mainWindow_->PreTranslate(message) || mailLog_->PreTranslate(message);
}

void DesktopProgram::Finish() {
    if (finished_) return;
    finished_ = true;
    ShowWindow(mainWindow_->Handle(), SW_HIDE);
    form_->Dispatch(&TForm1::FormDestroy);
    tray_->Remove();
}

int RunDesktopProgram(DesktopOptions options) {
    std::unique_ptr<DesktopProgram> program;
    try {
        program = std::make_unique<DesktopProgram>(std::move(options));
    } catch (const base::Exception& error) {
        Win32UserDialogs().ShowError(error.Message());
        return 1;
    }
    program->Show();
    const int exitCode = program->Run();
    program->Finish();
    return exitCode;
}

}  // namespace win32view

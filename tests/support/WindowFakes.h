#pragma once
// The application object and the user's boxes as a test sees them: every call is recorded.
#include <functional>
#include <string>
#include <vector>

#include "app/ApplicationHost.h"
#include "app/UserDialogs.h"

namespace support {

class FakeDialogs final : public TUserDialogs {
public:
    void ShowMessage(const std::string& text) override {
        Messages.push_back(text);
        if (WhileMessageShown) WhileMessageShown(text);
    }
    void ShowError(const std::string& text) override { Errors.push_back(text); }
    bool Ask(const std::string& text) override {
        Questions.push_back(text);
        return Answer;
    }

    std::vector<std::string> Messages;
    std::vector<std::string> Errors;
    std::vector<std::string> Questions;
    bool Answer = true;  // what the user answers to a question
    // Runs while a message box is open, before the user presses OK.
    std::function<void(const std::string& text)> WhileMessageShown;
};

class FakeApplication final : public TApplicationHost {
public:
    explicit FakeApplication(std::string exeName = "/opt/cons/Delvorin") : Exe(std::move(exeName)) {}

    std::string ExeName() const override { return Exe; }
    std::string KPlusFolder() const override { return Folder.empty() ? TApplicationHost::KPlusFolder() : Folder; }
    std::vector<std::string> StartArguments() const override { return Arguments; }
    void Minimize() override { ++Minimized; }
    void Restore() override { ++Restored; }
    void RefreshTrayIcon() override { ++TrayRefreshes; }
    void ShowAboutBox() override { ++AboutShown; }
    void ShowMailLog() override { ++LogShown; }
    void Terminate() override { ++Terminated; }

    std::string Exe;
    std::string Folder;  // empty: the executable's own
    std::vector<std::string> Arguments;
    int Minimized = 0, Restored = 0, TrayRefreshes = 0, AboutShown = 0, LogShown = 0, Terminated = 0;
};

}  // namespace support

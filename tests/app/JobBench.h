#pragma once
// A main window on virtual time in a K+ folder of its own, with fakes for the process list, the
// echo, the mail job and the autostart store that record when they are used.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Unit1.h"
#include "base/CodePage1251.h"
#include "base/DateTime.h"
#include "delivery/TestLetter.h"
#include "delivery/UsrMail.h"
#include "platform/Locale.h"
#include "support/ScratchDir.h"
#include "support/VirtualTime.h"
#include "support/WindowFakes.h"

namespace apptest {

constexpr std::int64_t kSecond = 1000;
constexpr std::int64_t kMinute = 60 * kSecond;

inline base::TDateTime At(int hour, int minute, int second = 0, int year = 2010, int month = 6, int day = 21) {
    return base::EncodeDate(year, month, day) + base::EncodeTime(hour, minute, second, 0);
}

class JobBench {
public:
    explicit JobBench(base::TDateTime start = At(10, 0)) : time(start), app(folder.File("Delvorin")) {
        std::filesystem::create_directory(folder.File("receive"));
        folder.Write("receive/LAST_REC.TXT", "Bank A, 2010 =0001\r\n");
        folder.Write("receive/CONS0001.USR", "usage");
    }

    TForm1Services Services() {
        TForm1Services s;
        s.Clock = &time;
        s.Locale = platform::LocaleFromName("ru_RU.UTF-8");
        s.IsProcessRunning = [this](const std::string& name, bool byFullPath) {
            processChecks.push_back(time.ElapsedMs());
            lastProcessQuery = name + (byFullPath ? " (path)" : "");
            return consRunning;
        };
        s.PingHost = [this](const std::string& host, std::uint16_t port) {
            pings.push_back(time.ElapsedMs());
            pingedHost = host;
            pingedPort = port;
            return pingResult;
        };
        s.SendUsrMail = [this](const delivery::UsrMail& mail) {
            sent.push_back(mail);
            if (onSend) onSend(mail);
            return delivery::MailReceipt{};
        };
        s.IsTransientMailError = [](const std::exception&) { return false; };
        // The schedule's tests count on each attempt being one step; Threaded() undoes it.
        s.JobInPlace = jobInPlace;
        // Called on the test letter's own thread; set before "Проверить" is pressed.
        s.SendTestLetter = [this](const delivery::UsrMail& mail) {
            return testLetter ? testLetter(mail) : delivery::TestLetterResult{};
        };
        s.AutostartHas = [this](const std::string& name) { return autostart.count(name) > 0; };
        s.AutostartWrite = [this](const std::string& name, const std::string& exe, const std::vector<std::string>& args) {
            std::string data = exe;
            for (const std::string& arg : args) data += " " + arg;
            autostart[name] = data;
        };
        s.AutostartRemove = [this](const std::string& name) { autostart.erase(name); };
        s.ProtectSecret = [](const std::string& password) { return "protected:" + password; };
        s.RevealSecret = [](const std::string& stored) {
            return stored.rfind("protected:", 0) == 0 ? stored.substr(10) : stored;
        };
        if (tune) tune(s);
        return s;
    }

    // The window as the program body makes it: created, then its creation event.
    TForm1& Create() {
        Make();
        form->Dispatch(&TForm1::FormCreate);
        return *form;
    }
    // The window before its creation event.
    TForm1& Make() {
        form = std::make_unique<TForm1>(app, dialogs, time, Services());
        return *form;
    }

    // A send request that passes every check.
    void Request() {
        if (form->Edit2.Text().empty()) form->Edit2.SetText(base::W("Иванов_21.06.2010"));
        form->Edit3.SetText("kplus@example.com");
        form->Edit4.SetText("engineer@example.com");
        form->Edit5.SetText("mail.example.com");
        form->Dispatch(&TForm1::Button1Click);
    }

    std::string Log() const {
        std::error_code error;
        if (!std::filesystem::exists(folder.File("maillog.txt"), error)) return {};
        return support::ReadFileBytes(folder.File("maillog.txt"));
    }

    support::ScratchDir folder;
    support::VirtualTime time;
    support::FakeApplication app;
    support::FakeDialogs dialogs;
    std::unique_ptr<TForm1> form;

    bool jobInPlace = true;
    bool consRunning = true;
    std::string lastProcessQuery;
    std::vector<std::int64_t> processChecks;
    int pingResult = 12;
    std::string pingedHost;
    std::uint16_t pingedPort = 0;
    std::vector<std::int64_t> pings;
    std::vector<delivery::UsrMail> sent;
    std::function<void(const delivery::UsrMail&)> onSend;
    std::function<delivery::TestLetterResult(const delivery::UsrMail&)> testLetter;
    std::map<std::string, std::string> autostart;
    // Changes the services before the window gets them.
    std::function<void(TForm1Services&)> tune;
};

// The fields the settings file keeps, filled as a user would before saving them.
inline void FillFields(TForm1& form) {
    form.Edit2.SetText(base::W("Иванов_21.06.2010"));
    form.Edit3.SetText("sender@example.org");
    form.Edit4.SetText("engineer@example.org");
    form.Edit5.SetText("127.0.0.1");
    form.Edit8.SetText("user");
    form.Edit9.SetText("s3cret");
}

}  // namespace apptest

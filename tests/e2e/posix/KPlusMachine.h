#pragma once
// A K+ folder and one program run after another on it, for the tests of a whole job: the schedule
// on virtual time, the machine's processes, echo, files and autostart folders.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "app/Unit1.h"
#include "base/CodePage1251.h"
#include "base/DateFormat.h"
#include "delivery/MailJob.h"
#include "delivery/ProcessWatch.h"
#include "platform/posix/XdgAutostart.h"
#include "platform/Locale.h"
#include "platform/Processes.h"
#include "platform/posix/MachineSecret.h"
#include "platform/SystemText.h"
#include "support/ChildProcess.h"
#include "support/ScratchDir.h"
#include "support/VirtualTime.h"
#include "support/WindowFakes.h"

namespace e2e {

using base::W;


inline constexpr std::int64_t kMinute = 60000;

inline base::TDateTime At(int day, int hour, int minute) {
    return base::EncodeDate(2010, 6, day) + base::EncodeTime(hour, minute, 0, 0);
}

class FixedMachine final : public platform::MachineIdentity {
public:
    std::optional<std::string> MachineId() const override { return std::string("5e2d4a8b9c0f41d2a3b4c5d6e7f80912"); }
};

// A copy of sleep named cons.exe, run from the K+ folder as the update would be.
class ConsUpdate {
public:
    explicit ConsUpdate(const std::string& folder) : path_(folder + "/cons.exe") {
        std::filesystem::copy_file("/bin/sleep", path_);
        process_ = std::make_unique<support::ChildProcess>(std::vector<std::string>{path_, "600"});
        // The child shows under its own name once its exec is through.
        const std::string exe = "/proc/" + std::to_string(process_->Pid()) + "/exe";
        for (int i = 0; i < 400; ++i) {
            std::error_code error;
            if (std::filesystem::read_symlink(exe, error).filename() == "cons.exe") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        throw std::runtime_error("cons.exe did not start");
    }
    void End() { process_.reset(); }

private:
    std::string path_;
    std::unique_ptr<support::ChildProcess> process_;
};

// The machine's processes as /proc lists them, less those run from outside this K+ folder: a
// cons.exe that another test or program runs meanwhile is none of this job's business.
class ProcessesFrom final : public platform::ProcessTable {
public:
    explicit ProcessesFrom(const std::string& folder)
        : prefix_(platform::FromSystemText(std::filesystem::weakly_canonical(folder).string()) + "/") {}
    std::vector<int> ProcessIds() const override {
        std::vector<int> ours;
        for (int pid : platform::SystemProcesses().ProcessIds()) {
            const auto path = ExecutablePath(pid, 4096);
            if (path && path->rfind(prefix_, 0) == 0) ours.push_back(pid);
        }
        return ours;
    }
    std::optional<std::string> ExecutablePath(int pid, std::size_t maxLength) const override {
        return platform::SystemProcesses().ExecutablePath(pid, maxLength);
    }

private:
    std::string prefix_;
};

// The K+ folder: a scratch folder, or a folder of that name inside one.
class KPlusFolder {
public:
    explicit KPlusFolder(const std::string& name) : path_(name.empty() ? scratch_.Path() : scratch_.File(name)) {
        std::filesystem::create_directories(path_);
    }
    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
    std::string Write(std::string_view name, std::string_view bytes) const {
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) throw std::runtime_error("cannot write " + File(name));
        return File(name);
    }

private:
    support::ScratchDir scratch_;
    std::string path_;
};

// One K+ folder across program runs: the settings file, the log and the autostart entry stay.
class KPlusMachine {
public:
    // The program's path is program text, as its host gives it.
    explicit KPlusMachine(const std::string& folderName = {})
        : folder(folderName), app(platform::FromSystemText(folder.File("Delvorin"))) {
        std::filesystem::create_directory(folder.File("receive"));
        folder.Write("receive/LAST_REC.TXT", W("Банк ROS, Москва #0001\r\nROS 2010 =0001\r\n"));
        folder.Write("Delvorin.INI", "[Name]\r\nName_klient=" + W("ООО Ромашка") + "\r\n");
        const char usage[] = "USR\0\x01\x02 usage \xff";
        folder.Write("receive/CONS0001.USR", std::string(usage, sizeof usage - 1));
        // The machine-wide folder cannot be made (its parent is a file): the user's folder takes the entry.
        folder.Write("etc", "");
        autostart.MachineWide = folder.File("etc/xdg/autostart");
        autostart.User = folder.File("home/.config/autostart");
    }

    // A program run starting at the given moment; the mail goes to port (0: nothing listens).
    void Start(base::TDateTime moment, int smtpPort) {
        time = std::make_unique<support::VirtualTime>(moment);
        TForm1Services services = TForm1Services::System();
        services.Clock = time.get();
        services.Locale = locale;
        services.UseAutostart(std::make_shared<platform::XdgAutostart>(autostart));
        // Virtual time runs the schedule: each attempt is one step of it.
        services.JobInPlace = true;
        services.IsProcessRunning = [this](const std::string& name, bool byFullPath) {
            return delivery::IsProcessRunning(name, byFullPath, processes);
        };
        services.ProtectSecret = [this](const std::string& pw) { return platform::ProtectSecret(pw, machine); };
        services.RevealSecret = [this](const std::string& s) { return platform::RevealSecret(s, machine); };
        services.SendUsrMail = [this, smtpPort](const delivery::UsrMail& mail) {
            sentAt.push_back(base::DateTimeToStr(time->Now(), {}));
            delivery::MailJobSeams seams;
            seams.Port = static_cast<std::uint16_t>(smtpPort);
            seams.Locale = locale;
            return delivery::SendUsrMail(mail, seams);
        };
        dialogs = support::FakeDialogs();
        app.Terminated = 0;
        form = std::make_unique<TForm1>(app, dialogs, *time, services);
        form->Dispatch(&TForm1::FormCreate);
    }

    // The program body after the message loop: the destruction event, then the window goes.
    void End() {
        form->Dispatch(&TForm1::FormDestroy);
        form.reset();
    }

    void RunUntilClosed(std::int64_t step, int maxSteps) {
        for (int i = 0; i < maxSteps && !form->Closed(); ++i) time->Advance(step);
    }

    std::string Log() const {
        return std::filesystem::exists(folder.File("maillog.txt")) ? support::ReadFileBytes(folder.File("maillog.txt")) : "";
    }
    std::string AutostartEntry() const { return autostart.User + "/Delvorin.desktop"; }

    KPlusFolder folder;
    ProcessesFrom processes{folder.Path()};
    support::FakeApplication app;
    support::FakeDialogs dialogs;
    platform::AutostartFolders autostart;
    FixedMachine machine;
    // The machines the tool serves: Russian, the Cyrillic code page, dotted dates.
    platform::LocaleInfo locale = platform::LocaleFromName("ru_RU.UTF-8");
    std::unique_ptr<support::VirtualTime> time;
    std::unique_ptr<TForm1> form;
    std::vector<std::string> sentAt;
};

inline void FillJob(TForm1& form) {
    form.Edit3.SetText("engineer.k@example.org");
    form.Edit4.SetText("support@example.org");
    form.Edit5.SetText("127.0.0.1");
    form.Edit8.SetText("kplus");
    form.Edit9.SetText("pass word");
}

}  // namespace e2e

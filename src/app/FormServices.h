#pragma once
// What the main window reaches outside itself; System() wires the machine's own, tests their fakes.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "delivery/TestLetter.h"
#include "delivery/UsrMail.h"
#include "platform/Clock.h"
#include "platform/Autostart.h"
#include "platform/Locale.h"

struct TForm1Services {
    const platform::Clock* Clock = nullptr;  // the local clock; never null once wired
    platform::LocaleInfo Locale;              // date and time forms
    // Whether a process of that file name (or full path) runs; false when the list is unavailable.
    std::function<bool(const std::string& name, bool byFullPath)> IsProcessRunning;
    // Round-trip time in whole ms, or -1; the port is the one the mail goes to.
    std::function<int(const std::string& host, std::uint16_t port)> PingHost;
    std::function<delivery::MailReceipt(const delivery::UsrMail& mail)> SendUsrMail;
    // Runs on a thread of its own: it may use nothing of the window.
    std::function<delivery::TestLetterResult(const delivery::UsrMail& mail)> SendTestLetter;
    // Whether an error of the mail job is worth a retry (a 4xx reply, a lost or refused connection).
    std::function<bool(const std::exception& error)> IsTransientMailError;
    // The autostart store; each may raise, SetAutostartEntry swallows it.
    std::function<bool(const std::string& name)> AutostartHas;
    std::function<void(const std::string& name, const std::string& executablePath,
                       const std::vector<std::string>& arguments)>
        AutostartWrite;
    std::function<void(const std::string& name)> AutostartRemove;
    // The password's stored form, and the field text back from a stored value (a plain value is the
    // password itself, a protected one that does not open gives empty text).
    std::function<std::string(const std::string& password)> ProtectSecret;
    std::function<std::string(const std::string& stored)> RevealSecret;

    // The job's network part (the echo and the mail) runs on a thread of its own, so that the window
    // answers while a server is slow; true runs it in the delivery-due event itself, as one step, for
    // tests of the schedule on virtual time.
    bool JobInPlace = false;

    // The three autostart operations on one store.
    void UseAutostart(std::shared_ptr<platform::AutostartStore> store);

    static TForm1Services System();
};

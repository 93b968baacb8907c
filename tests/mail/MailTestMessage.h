/*
 * Builds a ready-to-encode message with one attachment under a fixed clock and locale, so that its
 * header lines come out the same on any machine.
 */
#pragma once
// The message a mail job builds, on a machine whose clock, zone and locale the test chooses.
#include <string>
#include <vector>

#include "MailTestClock.h"
#include "base/CodePage1251.h"
#include "mail/IdAttachment.h"
#include "mail/IdMessage.h"

inline platform::LocaleInfo MailTestLocale(int language, int codePage) {
    platform::LocaleInfo locale;
    locale.PrimaryLanguage = language;
    locale.CodePage = codePage;
    return locale;
}

struct MailTestJob {
    explicit MailTestJob(std::string clientName, int language = platform::lang::Russian, int codePage = 1251)
        : Clock(base::EncodeDate(2026, 12, 19) + base::EncodeTime(10, 30, 15, 0), 180) {
        Message.UseClock(Clock);
        Message.UseLocale(MailTestLocale(language, codePage));
        Message.Subject = "USR " + clientName;
        Message.Recipients.SetAddressesText("engineer@example.org");
        Message.From.Address = "delvorin@client.example";
        Message.From.Name = clientName;
        Message.Body.Add("report");
        // A non-zero Date turns UseNowForDate off, so the message carries midnight of that day and
        // not the clock's 10:30:15.
        Message.Date = base::EncodeDate(2026, 12, 19);
        TIdAttachment::Create(Message.Parts, "C:\\Cons\\receive\\CONS0001.USR");
    }

    std::vector<std::string> HeaderLines() {
        const auto block = Message.BuildHeaderBlock();
        return block->Items();
    }

    // Declared before Message, so it is constructed before the constructor body hands it over and
    // destroyed after Message.
    MailTestClock Clock;
    TIdMessage Message;
};

#pragma once
// What the writer and client tests share: a message built on a fixed clock and a Russian locale,
// so that no result depends on the machine's settings.
#include <memory>
#include <string>
#include <vector>

#include "base/CodePage1251.h"
#include "base/DateTime.h"
#include "mail/IdMessage.h"
#include "platform/Clock.h"
#include "platform/Locale.h"

namespace smtptest {

inline const std::string Mixed = "=_NextPart_2rfkelvosadvnqw3nerasdf";

class FixedClock : public platform::Clock {
public:
    base::TDateTime Now() const override { return base::EncodeDate(2026, 1, 5) + base::EncodeTime(9, 7, 3, 0); }
    platform::TimeZoneInfo TimeZone() const override {
        return platform::TimeZoneInfo{-180, 0, -60, platform::TimeZoneState::Standard};
    }
};

inline const FixedClock& TestClock() {
    static const FixedClock clock;
    return clock;
}

// A message as the mail job fills it, without parts.
inline std::unique_ptr<TIdMessage> NewMessage(const std::vector<std::string>& body = {}) {
    auto message = std::make_unique<TIdMessage>();
    message->UseClock(TestClock());
    message->UseLocale(platform::LocaleFromName("ru_RU.UTF-8"));
    message->From.Address = "sender@example.org";
    message->From.Name = "Sender";
    message->Recipients.SetAddressesText("engineer@example.org");
    message->Subject = "USR test";
    message->Date = base::EncodeDate(2026, 1, 5);
    for (const std::string& line : body) message->Body.Add(line);
    return message;
}

// The lines after the blank line that ends the header block (the header block when before is set).
inline std::vector<std::string> AfterHeader(const std::vector<std::string>& lines, bool before = false) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].empty())
            return before ? std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(i))
                          : std::vector<std::string>(lines.begin() + static_cast<long>(i) + 1, lines.end());
    return {};
}

}  // namespace smtptest

/*
 * Binds the window's outside calls to the machine's own clock, locale, process list, network,
 * autostart store and secret protection. System() fills a fresh TForm1Services with callables that
 * forward straight to delivery and platform functions. Nothing here catches what they raise, so
 * errors reach whoever calls the member. JobInPlace keeps its default of false.
 */
#include "app/FormServices.h"

#include "delivery/MailFailure.h"
#include "delivery/MailJob.h"
#include "delivery/ProcessWatch.h"
#include "delivery/Reachability.h"
#include "platform/SecretProtection.h"

TForm1Services TForm1Services::System() {
    TForm1Services services;
    services.Clock = &platform::SystemClock();
    services.Locale = platform::SystemLocale();
    services.IsProcessRunning = [](const std::string& name, bool byFullPath) {
        return delivery::IsProcessRunning(name, byFullPath);
    };
    services.PingHost = [](const std::string& host, std::uint16_t port) { return delivery::PingHost(host, port); };
    services.SendUsrMail = [](const delivery::UsrMail& mail) { return delivery::SendUsrMail(mail); };
    services.SendTestLetter = [](const delivery::UsrMail& mail) { return delivery::SendTestLetter(mail); };
    services.IsTransientMailError = [](const std::exception& error) { return delivery::IsTransientMailFailure(error); };
    services.UseAutostart(platform::SystemAutostart());
    services.ProtectSecret = [](const std::string& password) { return platform::ProtectSecret(password); };
    services.RevealSecret = [](const std::string& stored) { return platform::RevealSecret(stored); };
    return services;
}

// Each lambda holds its own shared_ptr copy, so the store lives until the last of the three is
// replaced or destroyed.
void TForm1Services::UseAutostart(std::shared_ptr<platform::AutostartStore> store) {
    AutostartHas = [store](const std::string& name) { return store->Has(name); };
    AutostartWrite = [store](const std::string& name, const std::string& executablePath,
                             const std::vector<std::string>& arguments) { store->Write(name, executablePath, arguments); };
    AutostartRemove = [store](const std::string& name) { store->Remove(name); };
}

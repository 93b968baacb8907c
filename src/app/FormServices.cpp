#include "app/FormServices.h"

#include "delivery/ProcessWatch.h"
#include "delivery/Reachability.h"

TForm1Services TForm1Services::System() {
    TForm1Services services;
    services.Clock = &platform::SystemClock();
    services.Locale = platform::LocaleFromEnvironment();
    services.IsProcessRunning = [](const std::string& name, bool byFullPath) {
        return delivery::IsProcessRunning(name, byFullPath);
    };
    services.PingHost = [](const std::string& host) { return delivery::PingHost(host); };
    return services;
}

#include "app/FormServices.h"

TForm1Services TForm1Services::System() {
    TForm1Services services;
    services.Clock = &platform::SystemClock();
    services.Locale = platform::LocaleFromEnvironment();
    return services;
}

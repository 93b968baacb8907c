#pragma once
// The view's edge between the model's bytes, in the run's working code page, and Qt's Unicode.
#include <QString>

#include <string>
#include <string_view>

namespace qtview {

QString ToQt(std::string_view text);
// Characters the code page lacks become "?", as the model would get them from a keyboard of that code page.
std::string FromQt(const QString& text);

}  // namespace qtview

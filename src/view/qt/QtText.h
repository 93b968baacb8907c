#pragma once
// The view's edge between the model's Windows-1251 bytes and Qt's Unicode.
#include <QString>

#include <string>
#include <string_view>

namespace qtview {

QString ToQt(std::string_view cp1251);
// Characters the code page lacks become "?", as the model would get them from a keyboard of that code page.
std::string FromQt(const QString& text);

}  // namespace qtview

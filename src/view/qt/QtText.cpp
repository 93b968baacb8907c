#include "view/qt/QtText.h"

#include <QByteArray>

#include "base/CodePage1251.h"

namespace qtview {

QString ToQt(std::string_view cp1251) {
    const std::string utf8 = base::Cp1251ToUtf8(cp1251);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return base::Utf8ToCp1251(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace qtview

/*
 * Converts between the working code page and QString by way of UTF-8, passing explicit lengths, so
 * neither direction relies on a closing zero.
 */
#include "view/qt/QtText.h"

#include <QByteArray>

#include "base/CodePages.h"
#include "platform/SystemText.h"

namespace qtview {

QString ToQt(std::string_view text) {
    const std::string utf8 = base::CodePageToUtf8(platform::WorkingCodePage(), text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQt(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return base::Utf8ToCodePage(platform::WorkingCodePage(), std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

}  // namespace qtview

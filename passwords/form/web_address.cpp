#include "passwords/form/web_address.h"

#include <QRegularExpression>

namespace ql {

QString WebAddressIn(const QString& text) {
    const QString lower = text.toLower();
    static const QRegularExpression scheme(QStringLiteral("https?:"));
    qsizetype start = lower.indexOf(scheme);
    if (start < 0) {
        start = lower.indexOf(QLatin1String("www."));
    }
    if (start < 0) {
        return {};
    }
    const qsizetype blank = text.indexOf(QLatin1Char(' '), start);
    QString url = text.mid(start, blank < 0 ? -1 : blank - start).left(255);
    url.remove(QLatin1Char('"'));
    return url;
}

}  // namespace ql

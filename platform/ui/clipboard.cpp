/*
 * Wraps the application's QClipboard behind the Clipboard interface, counting each of its
 * dataChanged signals in changes_.
 */
#include "platform/ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ql {

SystemClipboard::SystemClipboard(QObject* parent) : QObject(parent) {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ++changes_; });
}

QString SystemClipboard::Text() const {
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::SetText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

bool SystemClipboard::IsEmpty() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // No data, no formats, or a single text format holding empty text all count as empty.
    return data == nullptr || data->formats().isEmpty() ||
           (data->hasText() && data->formats().size() == 1 && data->text().isEmpty());
}

}  // namespace ql

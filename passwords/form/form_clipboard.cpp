/*
 * Forwards FormClipboard's reads and writes to the application's global clipboard.
 */
#include "passwords/form/form_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ql {

QString SystemFormClipboard::Text() const {
    return QGuiApplication::clipboard()->text();
}

void SystemFormClipboard::SetText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace ql

#pragma once

#include <QString>

namespace ql {

// The web address a window title or the clipboard names, as the password windows fill it in
// for a new record: the text from "http:" or "https:" on (from "www." when it has neither, in
// any case) up to the first blank after it, at most 255 characters, with every double quote
// removed. A title goes on after its address ("Sign in - https://mail.example.com - Browser"),
// and an address holds no blank. Empty when the text names none.
QString WebAddressIn(const QString& text);

}  // namespace ql

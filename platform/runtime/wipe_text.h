#pragma once

#include <QString>
#include <string>

namespace ql {

// Overwrites every character of a text with zeros, then empties it: for buffers that held a
// password or other typed secret. The compiler may not drop the overwrite.
void WipeText(std::string& text);
void WipeText(std::u32string& text);
void WipeText(QString& text);

}  // namespace ql

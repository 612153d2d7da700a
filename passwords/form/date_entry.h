#pragma once

#include <QString>
#include <string>

namespace ql {

// What a date entry tells of its picture: the form a date is typed in ("MM/DD/YYYY" for
// "@d2"), shown as the entry's hint and named by its message.
QString DateEntryForm(const std::string& picture);

// Whether the text is a date of the picture (a blank text is none, and passes). A picture that
// shows the year with four digits takes it so: "1/2/3" is no date of "@d2", where the runtime
// would read it as 2 January 2003.
bool IsDateOfPicture(const QString& text, const std::string& picture);

}  // namespace ql

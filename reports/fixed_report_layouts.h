#pragma once

#include "platform/report/report_layout.h"

namespace ql {

// The layouts of the fixed password reports. Field controls are named by the Passwords
// fields they show ("P_:Service"); the flowing band of each is "detail", the master report
// also has "groupHeader" and "groupFooter", and its title control is "title".
//
// Every text field prints its whole value, wrapping onto more lines where it is longer than
// its column (the band grows), so that no service, name or password is printed cut short.
report::ReportLayout PasswordsByNameLayout();
// By Service and by URL share one layout; the title and the place of "Notes" differ.
report::ReportLayout PasswordsByServiceLayout(bool byUrl);
report::ReportLayout PasswordsByDateChangedLayout();
report::ReportLayout MasterReportLayout();

}  // namespace ql

/*
 * Binds each File > Print command of the main frame to a procedure that starts its report or edits
 * the printer set-up.
 */
#include "reports/connect_reports.h"

#include "passwords/main_frame.h"
#include "platform/report/print_service.h"
#include "reports/custom_report.h"
#include "reports/password_report.h"

namespace ql {

void ConnectReports(Main& frame, Application& app) {
    // Every procedure captures app or frame by reference, so both must outlive the procedures the
    // frame stores.
    frame.SetProcedure(FrameCommand::PrintMasterReport, [&app] { PrintMasterReport(app); });
    frame.SetProcedure(FrameCommand::PrintByName, [&app] { PrintPasswordsByName(app); });
    frame.SetProcedure(FrameCommand::PrintByUrl, [&app] { PrintPasswordsByURL(app); });
    frame.SetProcedure(FrameCommand::PrintByService, [&app] { PrintPasswordsByService(app); });
    frame.SetProcedure(FrameCommand::PrintByDateChanged,
                       [&app] { PrintPasswordsByDateChanged(app); });
    frame.SetProcedure(FrameCommand::PrintCustomReport, [&app] { PrintCustomReport(app); });
    // Print Setup passes the frame itself to the printing service's set-up editor.
    frame.SetProcedure(FrameCommand::PrintSetup,
                       [&frame] { report::Printing().EditSetup(&frame); });
}

}  // namespace ql

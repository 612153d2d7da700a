/*
 * Hooks the frame's Export and Import commands to their windows. The lambdas hold app by
 * reference, so app must outlive the frame.
 */
#include "exchange/connect_export_import.h"

#include "exchange/export_passwords.h"
#include "exchange/import_passwords.h"
#include "passwords/main_frame.h"

namespace ql {

void ConnectExportImport(Main& frame, Application& app) {
    frame.SetProcedure(FrameCommand::Export, [&app] { OpenExportPasswords(app); });
    frame.SetProcedure(FrameCommand::Import, [&app] { StartImportPasswords(app); });
}

}  // namespace ql

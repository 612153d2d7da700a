/*
 * Binds the frame's Encrypt File and Decrypt File commands to procedures that open the matching
 * wizard; each lambda holds the application by reference, so the application must outlive the
 * frame's procedures.
 */
#include "exchange/sealed_file_menu.h"

#include "exchange/decrypt_file.h"
#include "exchange/encrypt_file_wizard.h"
#include "passwords/application.h"
#include "passwords/main_frame.h"

namespace ql {

void ConnectSealedFiles(Main& frame, Application& app) {
    frame.SetProcedure(FrameCommand::EncryptFile,
                       [&app] { OpenEncryptFile(app.dictionary(), app.clock()); });
    frame.SetProcedure(FrameCommand::DecryptFile,
                       [&app] { OpenDecryptFile(app.dictionary(), app.clock()); });
}

}  // namespace ql

#pragma once

#include "exchange/sealed_file_wizard.h"

namespace ql {

// "Decryption Wizard" (Wizard:DecryptFile): checks the entered password against the
// archive's verifier and writes the sealed file back under its stored name (asking "Save
// as.." when none is stored), as a new file of mode 0600; an existing file is replaced only
// when the user agrees. A wrong password, or an archive that is foreign or damaged, writes
// nothing. With the delete box checked the archive is removed once the file is written.
class DecryptFile : public SealedFileWizard {
    Q_OBJECT

  public:
    DecryptFile(Dictionary& dictionary, const Clock& clock, QWidget* parent = nullptr);

  protected:
    bool TakeOk() override;
};

// File > Tools > Decrypt File: starts the wizard as a window of its own; nullptr when it
// could not open.
DecryptFile* OpenDecryptFile(Dictionary& dictionary, const Clock& clock);

}  // namespace ql

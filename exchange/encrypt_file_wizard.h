#pragma once

#include "exchange/sealed_file_wizard.h"

namespace ql {

// "Encryption Wizard" (Wizard:EncryptFile): seals the chosen file into a new archive named
// after it with ".ENC" appended, a `SEEF` data file with one record: `EF:ID` 1, the
// password's verifier in `EF:Password`, the date, time and name in `EF:Description`, the
// name in `EF:OriginalFileName` and the file's sealed content in `EF:Binary`. With the
// delete box checked the source file is removed once the archive is stored.
class EncryptFileWizard : public SealedFileWizard {
    Q_OBJECT

  public:
    EncryptFileWizard(Dictionary& dictionary, const Clock& clock, QWidget* parent = nullptr);

  protected:
    bool TakeOk() override;
};

// File > Tools > Encrypt File: starts the wizard as a window of its own; nullptr when it
// could not open.
EncryptFileWizard* OpenEncryptFile(Dictionary& dictionary, const Clock& clock);

}  // namespace ql

#pragma once

#include <QByteArray>
#include <QString>

namespace ql {

// Replaces the file at `path` with `bytes` so that a crash or a failed write at any
// point leaves either the old file or the new one, never a mix: the bytes go to a
// temporary file in the same folder, are flushed to disk, and the temporary file is
// renamed over the old one. A new file is created with mode 0600; a file that exists
// keeps its permission bits unless `ownerOnly` asks for 0600 whatever the old file had
// (files with secrets). On failure returns false, leaves the old file untouched and, when
// `error` is given, says what went wrong.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         bool ownerOnly = false);

}  // namespace ql

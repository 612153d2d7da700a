// The reference the start-up benchmark sets the programs beside: a process that does what no
// start of quillock or qlmon can do without — the two keyed opens of the encrypted data files
// (QL_DATA.TPS and ZDQMDATA.TPS, each with a first read of its schema) — and then shows a bare
// Qt window of the frame's size. Run as "startup_reference Data=FOLDER".
#include <sqlite3.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cipher/cipher_key.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::filesystem::path folder = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("Data=", 0) == 0) {
            folder = argument.substr(5);
        }
    }
    const std::string key = ql::PrepareCipherKey();
    std::vector<sqlite3*> connections;
    for (const char* name : {"QL_DATA.TPS", "ZDQMDATA.TPS"}) {
        sqlite3* db = nullptr;
        const std::string path = (folder / name).string();
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            std::fprintf(stderr, "startup_reference: cannot open %s\n", path.c_str());
            return 1;
        }
        // Kept open while the window shows, as the programs keep theirs.
        connections.push_back(db);
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Reference"));
    window.resize(720, 120);
    window.show();
    const int exitCode = QApplication::exec();
    for (sqlite3* db : connections) {
        sqlite3_close(db);
    }
    return exitCode;
}

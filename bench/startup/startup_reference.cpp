// The reference the start-up benchmark sets each program beside: a process that does what that
// program's start cannot do without — the keyed opens of the encrypted data files it opens (each
// with a first read of its schema: QL_DATA.TPS and ZDQMDATA.TPS for quillock, QL_DATA.TPS for
// qlmon) — and then shows a bare Qt window of the frame's size. Run as
// "startup_reference Data=FOLDER Files=NAME[,NAME...]" (both files when Files= is left out).
#include <sqlite3.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/cipher/cipher_key.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::filesystem::path folder = ".";
    std::vector<std::string> names = {"QL_DATA.TPS", "ZDQMDATA.TPS"};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("Data=", 0) == 0) {
            folder = argument.substr(5);
        } else if (argument.rfind("Files=", 0) == 0) {
            names.clear();
            std::stringstream list(argument.substr(6));
            for (std::string name; std::getline(list, name, ',');) {
                names.push_back(name);
            }
        }
    }
    const std::string key = ql::PrepareCipherKey();
    std::vector<sqlite3*> connections;
    for (const std::string& name : names) {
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

// Writes KEYCODES.TXT, the key list of the send scripts, from the send engine's own key table
// at build time, so the list the program shows beside itself never differs from the keys it
// types.
#include <cstdio>
#include <fstream>

#include "passwords/send/key_names.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << ql::KeyCodesText();
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

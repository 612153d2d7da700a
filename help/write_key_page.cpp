// Writes the help's page of key names from the send engine's own key table at build time, so
// the page lists exactly the keys a send script can press, as KEYCODES.TXT does.
#include <cstdio>
#include <fstream>
#include <string>

#include "passwords/send/key_names.h"

namespace {

// What a key of the table is, for the reader: the names that are not a key's own label.
std::string Meaning(const std::string& name) {
    static const std::pair<const char*, const char*> meanings[] = {
        {"AST", "* on the number pad"},
        {"BS", "Backspace"},
        {"CAPS", "Caps Lock"},
        {"CAPSLOCK", "Caps Lock"},
        {"DECIMAL", "decimal point on the number pad"},
        {"ESC", "Escape"},
        {"MINUS", "- on the number pad"},
        {"PGDN", "Page Down"},
        {"PGUP", "Page Up"},
        {"PLUS", "+ on the number pad"},
        {"PRINT", "Print Screen"},
        {"SLASH", "/ on the number pad"},
        {"MOUSE", "click of the left mouse button"},
        {"MOUSELEFT", "click of the left mouse button"},
        {"MOUSERIGHT", "click of the right mouse button"},
        {"MOUSECENTER", "click of the middle mouse button"},
        {"MOUSELEFT2", "double click of the left mouse button"},
        {"MOUSERIGHT2", "double click of the right mouse button"},
        {"MOUSECENTER2", "double click of the middle mouse button"},
    };
    for (const auto& [key, meaning] : meanings) {
        if (name == key) {
            return meaning;
        }
    }
    if (name.size() == 4 && name.starts_with("PAD")) {
        return name.substr(3) + " on the number pad";
    }
    return {};
}

std::string Page() {
    std::string page = R"(<html>
<head><title>Key names for send scripts</title></head>
<body>
<h1>Key names for send scripts</h1>
<p>A send script presses a key when its name stands between square brackets:
<code>[TAB]</code>, <code>[ENTER]</code>, <code>[F5]</code>. Letter case does not matter.
The word KEY, written in capitals, may stand before the name: <code>[KEYTAB]</code> is Tab.</p>
<p>To hold Shift, Ctrl or Alt around the key, put <code>+</code> (Shift), <code>^</code> (Ctrl)
or <code>%</code> (Alt) before its name, or the words SHIFT, CTRL or ALT:
<code>[^C]</code> is Ctrl+C, <code>[%F4]</code> is Alt+F4, <code>[CTRLV]</code> is Ctrl+V.
A prefix before something that is not a key name presses nothing.</p>
<p><code>[WAIT=n]</code> waits n hundredths of a second, <code>[WAIT]</code> half a second.
Anything in brackets that is no key name, wait or mouse command is typed as text.
See <a href="send_scripts.html">Send scripts</a> for the whole language.</p>
<p>The same list, with each key's code, is in the file KEYCODES.TXT beside the program; the
password form's "List All Keys" shows it.</p>
<table border="1" cellspacing="0" cellpadding="3">
<tr><th>Name</th><th>Key code</th><th>Key</th></tr>
)";
    for (const ql::KeyName& key : ql::KeyNames()) {
        page += "<tr><td><code>" + key.name + "</code></td><td>" + std::to_string(key.code) +
                "</td><td>" + Meaning(key.name) + "</td></tr>\n";
    }
    page += "</table>\n</body>\n</html>\n";
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << Page();
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}

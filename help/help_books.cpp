/*
 * Builds the two help books, one for the main program and one for the monitor. Each book holds a
 * title, a contents page and a map from a window's procedure name to the page its help opens. Each
 * book assigns its own pages first, then AddSharedPages adds the windows both programs open.
 */
#include "help/help_books.h"

namespace ql {
namespace {

// Windows both programs open, by procedure name.
void AddSharedPages(HelpBook& book) {
    // This must run after a book assigns its own pages, since that assignment would replace
    // anything inserted before it.
    book.pages.insert({
        {QStringLiteral("Help"), QStringLiteral("help.html")},
        {QStringLiteral("UpdatePasswords"), QStringLiteral("password_form.html")},
        {QStringLiteral("UpdatePasswordAdvSet"), QStringLiteral("advanced_send.html")},
        {QStringLiteral("GeneratePassword"), QStringLiteral("generator.html")},
        {QStringLiteral("SelectKeys"), QStringLiteral("key_list.html")},
        {QStringLiteral("SelectDate"), QStringLiteral("select_date.html")},
        {QStringLiteral("SelectUsers"), QStringLiteral("select_user.html")},
        {QStringLiteral("ConfirmPassword"), QStringLiteral("confirm_password.html")},
        {QStringLiteral("About"), QStringLiteral("about.html")},
        {QStringLiteral("Preferences"), QStringLiteral("list_preferences.html")},
        {QStringLiteral("ListProperties"), QStringLiteral("list_properties.html")},
        {QStringLiteral("EditHeaderText"), QStringLiteral("header_text.html")},
        {QStringLiteral("EditColumnColors"), QStringLiteral("column_colors.html")},
        {QStringLiteral("EditAttribute"), QStringLiteral("list_attribute.html")},
        {QStringLiteral("ListExtGraph"), QStringLiteral("list_graph.html")},
    });
}

}  // namespace

HelpBook QuillockHelp() {
    // Pages start empty here and are assigned just below.
    HelpBook book{QStringLiteral("Quillock Help"), QStringLiteral("contents.html"), {}};
    // Several windows of one task share a page: the three import windows all open import.html, and
    // both synchronisation windows open synchronize.html.
    book.pages = {
        {QStringLiteral("Main"), QStringLiteral("frame.html")},
        {QStringLiteral("Countdown"), QStringLiteral("countdown.html")},
        {QStringLiteral("BrowsePasswords"), QStringLiteral("browse_passwords.html")},
        {QStringLiteral("Wizard:AddPassword"), QStringLiteral("add_password_wizard.html")},
        {QStringLiteral("DisplayAll"), QStringLiteral("display_all.html")},
        {QStringLiteral("BrowseUsers"), QStringLiteral("users.html")},
        {QStringLiteral("UpdateUsers"), QStringLiteral("user_form.html")},
        {QStringLiteral("Setup"), QStringLiteral("options.html")},
        {QStringLiteral("ExportPasswords"), QStringLiteral("export.html")},
        {QStringLiteral("ImportPasswords"), QStringLiteral("import.html")},
        {QStringLiteral("ImportProgress"), QStringLiteral("import.html")},
        {QStringLiteral("AskPicture"), QStringLiteral("import.html")},
        {QStringLiteral("Synchronize"), QStringLiteral("synchronize.html")},
        {QStringLiteral("SyncPassword"), QStringLiteral("synchronize.html")},
        {QStringLiteral("Wizard:EncryptFile"), QStringLiteral("encrypt_file.html")},
        {QStringLiteral("Wizard:DecryptFile"), QStringLiteral("decrypt_file.html")},
        {QStringLiteral("Wizard:CustomReport"), QStringLiteral("custom_report.html")},
        {QStringLiteral("ReportProgress"), QStringLiteral("reports.html")},
        {QStringLiteral("ReportPreview"), QStringLiteral("reports.html")},
        {QStringLiteral("PrintSetup"), QStringLiteral("reports.html")},
    };
    AddSharedPages(book);
    return book;
}

HelpBook MonitorHelp() {
    HelpBook book{
        QStringLiteral("Quillock Monitor Help"), QStringLiteral("monitor_contents.html"), {}};
    book.pages = {
        {QStringLiteral("Main"), QStringLiteral("monitor.html")},
        {QStringLiteral("Setup"), QStringLiteral("monitor_options.html")},
    };
    // The monitor's book adds only its frame and options page itself; every other page it has
    // comes from this shared list.
    AddSharedPages(book);
    return book;
}

}  // namespace ql

/*
 * Assembles the monitor list's PasswordListSetup. It stores the callbacks, clock and cipher key it
 * is given, and uses the global settings file name when one is set. It then declares the ten
 * columns, the designed widths, and an icon column whose image comes from each record's monitor
 * flag and expiry date.
 */
#include "monitor/monitor_list.h"

#include "monitor/monitor_icons.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/ini_file_manager.h"

namespace ql {

PasswordListSetup MonitorListSetup(std::function<std::string()> currentUser, const Clock& clock,
                                   std::string cipherKey, std::function<int32_t()> encType) {
    PasswordListSetup setup;
    setup.currentUser = std::move(currentUser);
    // Only the clock's address is kept, and the row icon lambda captures it by reference, so the
    // clock must outlive any list built from this setup.
    setup.clock = &clock;
    setup.cipherKey = std::move(cipherKey);
    setup.encType = std::move(encType);
    // With no global file name, iniFileName keeps its default.
    if (!GlobalIniManager().FileName().isEmpty()) {
        setup.iniFileName = GlobalIniManager().FileName();
    }
    setup.listName = QStringLiteral("?List");
    setup.section = QStringLiteral("Main");
    const auto column = &PasswordListExt::Column;
    setup.columns = {
        column("P_:Monitor", 12, "", "@n1", "Watched or expired", u'L', true),
        column("P_:Service", 512, "Service", "@s30", "Service", u'L', true),
        column("P_:Name", 512, "Name", "@s30", "Name used on this service", u'L', true),
        column("P_:URL", 1020, "URL", "@s90", "Internet Address", u'L', true),
        column("P_:Notes", 1020, "Notes", "@s255", "Notes", u'L', true),
        column("P_:ExpiryDate", 40, "Expiry Date", "@d17", "Expiry Date", u'L', true),
        column("P_:LastChangeDate", 40, "Last Change Date", "@d17",
               "Date this record was last changed", u'L', true),
        column("P_:FileName", 255, "Filename", "@s255", "Program or document", u'L', true),
        column("P_:ID", 56, "ID", "@n-14", "Unique ID", u'R', false),
        column("P_:User", 512, "User", "@s128", "User", u'L', false),
    };
    // Eight widths, as many as the columns ahead of ID and User.
    setup.designedWidths = {14, 75, 74, 82, 81, 44, 45, 60};
    setup.iconField = "P_:Monitor";
    // Today is read from the clock on each call, so an expiry passes into the red box on the next
    // repaint without rebuilding the setup.
    setup.rowIcon = [&clock](const Record& r) {
        return RowIcon(RowIconOf(r.Number("P_:Monitor"), r.Number("P_:ExpiryDate"), clock.Today()));
    };
    return setup;
}

}  // namespace ql

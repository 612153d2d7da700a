#pragma once

namespace ql {

class Application;
class Main;

// Wires File > Tools > Export and Import to their windows; each start opens a window of its
// own, several may run at once.
void ConnectExportImport(Main& frame, Application& app);

}  // namespace ql

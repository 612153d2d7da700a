#pragma once

namespace ql {

class Application;
class Main;

// Wires File > Print: the five fixed reports and the custom report (each starts a run of its
// own; several may run at once) and "Print Setup ..." (the program's printer set-up).
void ConnectReports(Main& frame, Application& app);

}  // namespace ql

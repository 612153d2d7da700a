#pragma once

namespace ql {

class Application;
class Main;

// Wires the frame's menu items and toolbar buttons to the windows of the password part:
// File > Passwords, "Passwords" and "User #1".."User #3" open a password browse (several at
// once), File > User Setup and "Users" the users window, Edit > Options the Options window
// (one at a time), Help > Contents the help window at its contents, Help > About the About
// window.
void ConnectFrameProcedures(Main& frame, Application& app);

}  // namespace ql

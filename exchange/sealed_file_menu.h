#pragma once

namespace ql {

class Application;
class Main;

// Wires the frame's File > Tools items "E&ncrypt File" and "&Decrypt File" to the sealed-file
// wizards; each click opens a wizard window of its own.
void ConnectSealedFiles(Main& frame, Application& app);

}  // namespace ql

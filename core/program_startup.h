#pragma once

#include <QString>
#include <functional>

#include "core/dictionary/dictionary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/command_line.h"

namespace ql {

// The main frame: runs until the frame closes and gives the program's exit code.
using FrameRunner = std::function<int(Dictionary& dictionary)>;

// The settings file of window positions, list layouts and list preferences, in the
// data folder.
inline constexpr const char* kPositionFileName = "POSITION.INI";

// Makes `folder` the current directory, creating it when missing and `create` allows. False,
// with the reason in `problem`, when it can be neither entered nor created.
bool EnterDataFolder(const QString& folder, QString& problem, bool create = true);

// What differs between the two programs' bodies.
struct ProgramBody {
    const char* iniFileName;                 // the settings file of positions and layouts
    DictionaryProgram program;               // which data files the dictionary declares
    std::function<void()> registerVersions;  // the structure versions of those files
    // Whether a missing data folder is made (a first start); a run that only works on data
    // that must exist already refuses it instead, leaving nothing behind.
    bool createDataFolder = true;
};

// The body both programs share: enters the data folder named by "Data=" (the current
// directory otherwise), builds the cipher key, starts the error manager, the settings file
// and the data dictionary, registers the structure versions, runs `run`, and shuts
// everything down in reverse order. Returns `run`'s exit code, or 2 when the data folder
// cannot be used (after telling why).
int RunProgramBody(const CommandLine& commandLine, const ProgramBody& body, const FrameRunner& run,
                   const Clock& clock);

// The program body of quillock: enters the data folder named by "Data=" (the current
// directory otherwise), builds the cipher key, starts the error manager, the
// window-position file and the data dictionary, registers the data files' structure
// versions, runs the frame, and shuts everything down in reverse order. Returns the exit
// code: the frame's, or 2 when the data folder cannot be used (after telling why).
// `createDataFolder`: as in ProgramBody.
int ProgramStartup(const CommandLine& commandLine, const FrameRunner& runFrame, const Clock& clock,
                   bool createDataFolder = true);

}  // namespace ql

#pragma once

// Where the window keeps its two settings files and its capture logs.
//
// Settings: a UsrFiles/ folder in the working directory wins, named
// relative to it as always (the portable use). Without one, the per-user
// folder $XDG_CONFIG_HOME/marvane/ (~/.config/marvane/ by default) is used;
// when it does not exist yet it is created and the installed defaults are
// copied into it. An existing per-user folder is used as it is, so a file
// missing there is reported where it is looked for.
//
// Capture logs: UsrFiles/log/ beside the executable where that folder can be
// written, otherwise $XDG_DATA_HOME/marvane/log/ (~/.local/share/...), which
// is only created when a capture needs it.
//
// Plain C++ with POSIX calls; failures carry an SSysError and the path they
// concern, so the caller can show the file-error box.

#include "core/platform/SysError.h"

#include <string>

struct SFolderInputs {
    std::string strExeDir;       // the executable's folder, with a trailing '/'
    std::string strConfigHome;   // $XDG_CONFIG_HOME or its default, trailing '/'
    std::string strDataHome;     // $XDG_DATA_HOME or its default, trailing '/'
    std::string strDefaultsDir;  // the installed default settings files, trailing '/'
};

struct SFolderChoice {
    std::string strSettingsDir;  // "UsrFiles/" or the per-user folder, trailing '/'
    std::string strLogDir;       // trailing '/'
    bool bMakeLogDir = false;    // the per-user log folder, made by the first capture
    SSysError error;             // the per-user settings folder could not be set up
    std::string strErrorPath;    // the folder or file that failed
};

inline constexpr const char* WORKING_SETTINGS_DIR = "UsrFiles/";

// Directory of the running executable with a trailing '/', from
// /proc/self/exe; empty when it cannot be read.
std::string ExeDirectory();

// The inputs of this process: the environment, its home and /proc/self/exe.
SFolderInputs FolderInputsOfProcess();

// Picks both folders; sets up the per-user settings folder when it is the
// one chosen and does not exist. Nothing is written when that fails.
SFolderChoice ChooseFolders(const SFolderInputs& inputs);

// Creates the folder and the missing folders above it.
SSysError MakeFolders(const std::string& path);

// Whether `path` names a folder, following links (a folder of traces, say, may
// be reached through one).
bool IsDirectory(const std::string& path);

#pragma once
// The log set-up of the start: a new logs folder in the temporary folder, the built-in level;
// and the word to the user when the tool cannot open its window.
#include "Log/Level.h"

#include <string>

// The built-in level "Info", looked up in the table of level names.
Log::Level::Enum GetLogLevel();
// Makes the process logger and puts it into the holder; on any failure the program runs
// without a log.
void InitLogger();
// The main window could not be made (what: the exception's text): logs it, tells the user
// in a message box and gives the process's exit code, 1.
int ReportStartFailure(const std::string& what);

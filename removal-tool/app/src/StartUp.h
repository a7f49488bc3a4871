#pragma once
// The log set-up of the start: a new logs folder in the temporary folder, the built-in level.
#include "Log/Level.h"

// The built-in level "Info", looked up in the table of level names.
Log::Level::Enum GetLogLevel();
// Makes the process logger and puts it into the holder; on any failure the program runs
// without a log.
void InitLogger();

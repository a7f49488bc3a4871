#pragma once
// What the exception being handled says, for the log line of an edge that stops it: the
// window thread's calls, tasks and handlers run under system frames that no exception may
// unwind through.
#include <string>

namespace GuiFramework {

// Call only inside a catch block.
std::string DescribeCaughtException();

} // namespace GuiFramework

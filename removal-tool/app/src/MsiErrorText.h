#pragma once
#include <string>

// The Windows Installer's own English message for an msiexec exit code; empty for a code
// without one.
std::wstring GetMsiErrorText(unsigned long code);

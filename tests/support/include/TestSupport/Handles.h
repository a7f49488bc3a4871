#pragma once
// Counting the handles this process holds, to prove that code under test closes every handle
// it opened and none twice.
#include <initializer_list>
#include <string>

namespace TestSupport {

// Open handles of this process whose object kind is one of the given names ("Process",
// "Thread", "Event", ...), found by probing handle values one by one; -1 when the kinds
// cannot be read. Only this process's own table is read: the system-wide handle query must
// not be used, it crashes Wine 8's server.
long CountOwnHandles(std::initializer_list<const wchar_t*> kinds);

} // namespace TestSupport

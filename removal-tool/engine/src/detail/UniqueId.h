#pragma once
// Internal: the parts of the unique id that do not depend on the random source or the machine.
#include <cstdint>
#include <string>

namespace RemovalTool {
namespace Detail {

// Hexadecimal text (upper case) of a file time's seconds since 1970, truncated to 32 bits and
// widened again with its sign: a negative value gives 16 digits.
std::wstring MachineTag(std::int64_t creationTime);

// An upper-case UUID text with the machine tag written over the start of its last group; a
// nil or empty text becomes "10000000-0000-0000-0000-000000000000" first, and an empty tag or
// one longer than the group becomes twelve zeros.
std::wstring ApplyMachineTag(std::wstring uuidText, std::wstring tag);

} // namespace Detail
} // namespace RemovalTool

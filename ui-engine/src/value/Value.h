// The engine's side of VALUE: integers, booleans and floats live in d; strings, arrays
// and maps are counted heap objects behind d. Every heap object is registered while it
// lives, so a VALUE with a garbage or already freed d is treated as empty, not followed.
#pragma once

#include <UiEngine/Api.h>

#include <string>
#include <string_view>

namespace UiEngine::value {

UINT Init(VALUE* v);
UINT Clear(VALUE* v);
UINT Copy(VALUE* dst, const VALUE* src);
UINT StringDataSet(VALUE* v, LPCWSTR chars, UINT numChars, UINT units);
UINT StringData(const VALUE* v, LPCWSTR* chars, UINT* numChars);
UINT IntData(const VALUE* v, INT* data);
UINT IntDataSet(VALUE* v, INT data, UINT type, UINT units);
UINT SetValueToKey(VALUE* v, const VALUE* key, const VALUE* item);

// Helpers for the engine's own calls.
void SetString(VALUE* v, std::wstring_view s);
void SetInt(VALUE* v, int i);
// The text of a string value; false for any other type.
bool GetString(const VALUE* v, std::wstring& out);
// Entries of a map value (0 for another type).
std::size_t MapSize(const VALUE* v);
// The item stored under key in a map value, or null.
const VALUE* MapGet(const VALUE* v, const VALUE* key);

}  // namespace UiEngine::value

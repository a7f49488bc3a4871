// VALUE through the call table: strings, integers, maps, copies and their release.
#include <UiEngine/Api.h>
#include <gtest/gtest.h>

#include <string>

#include "value/Value.h"

namespace {

// Exercises VALUE through the function table a host uses, so the checks cover the calling contract
// as well as the results. Each VALUE must be initialised before use and cleared at the end,
// because strings and maps are held by reference behind a plain struct. Only the map tests look
// inside with the engine's own helpers.
const SciterAPI& Api() { return *UiEngine::Api(); }

// Builds the string from the returned length, not from a terminator. A failed call gives a marker
// text, so a wrong type shows up as a readable mismatch.
std::wstring StringOf(const VALUE& v) {
  LPCWSTR chars = nullptr;
  UINT n = 0;
  if (Api().ValueStringData(&v, &chars, &n) != HV_OK) return L"<not a string>";
  return std::wstring(chars, n);
}

TEST(Value, InitClearAndStrings) {
  VALUE v;
  // Init must overwrite the type without acting on it. Treating the old content as a live value
  // would release something that was never held.
  v.t = 77;  // garbage before init
  EXPECT_EQ(Api().ValueInit(&v), HV_OK);
  EXPECT_EQ(v.t, T_UNDEFINED);
  // The length decides, not the terminator: the first 19 characters end at the full stop, and
  // "xyz" is left out.
  EXPECT_EQ(Api().ValueStringDataSet(&v, L"Removing completed.xyz", 19, 0), HV_OK);
  EXPECT_EQ(v.t, T_STRING);
  EXPECT_EQ(v.u, 0u);
  EXPECT_EQ(StringOf(v), L"Removing completed.");
  EXPECT_EQ(Api().ValueStringDataSet(&v, nullptr, 0, 0), HV_OK) << "replacing releases the old string";
  EXPECT_EQ(StringOf(v), L"");
  EXPECT_EQ(Api().ValueClear(&v), HV_OK);
  EXPECT_EQ(v.t, T_UNDEFINED);
  EXPECT_EQ(Api().ValueClear(&v), HV_OK) << "clearing twice is harmless";
}

TEST(Value, IntegersLiveInTheLow32Bits) {
  VALUE v;
  Api().ValueInit(&v);
  EXPECT_EQ(Api().ValueIntDataSet(&v, -5, T_INT, 0), HV_OK);
  // -5 is stored as 0xFFFFFFFB in the low half of the 64-bit field. The cast to 32 bits drops the
  // upper half before the sign is read back.
  EXPECT_EQ(static_cast<INT>(static_cast<std::uint32_t>(v.d)), -5);
  INT i = 0;
  EXPECT_EQ(Api().ValueIntData(&v, &i), HV_OK);
  EXPECT_EQ(i, -5);
  Api().ValueStringDataSet(&v, L"1", 1, 0);
  // The string "1" is not parsed as a number: reading an integer requires an integer type.
  EXPECT_EQ(Api().ValueIntData(&v, &i), HV_INCOMPATIBLE_TYPE);
  Api().ValueClear(&v);
}

TEST(Value, CopiesShareUntilCleared) {
  VALUE a, b;
  Api().ValueInit(&a);
  Api().ValueInit(&b);
  Api().ValueStringDataSet(&a, L"key", 3, 0);
  EXPECT_EQ(Api().ValueCopy(&b, &a), HV_OK);
  Api().ValueClear(&a);
  EXPECT_EQ(StringOf(b), L"key") << "the copy keeps its own reference";
  // Copying onto itself is the risky case: releasing the target before taking the source would
  // free the only string.
  EXPECT_EQ(Api().ValueCopy(&b, &b), HV_OK);
  EXPECT_EQ(StringOf(b), L"key");
  Api().ValueClear(&b);
}

TEST(Value, SetValueToKeyMakesAMap) {
  // What a host does to hand over media variables: key -> value, temporaries cleared.
  VALUE map, key, keyCopy, val;
  for (VALUE* v : {&map, &key, &keyCopy, &val}) Api().ValueInit(v);
  Api().ValueStringDataSet(&key, L"theme", 5, 0);
  Api().ValueStringDataSet(&val, L"dark", 4, 0);
  Api().ValueCopy(&keyCopy, &key);
  EXPECT_EQ(Api().ValueSetValueToKey(&map, &keyCopy, &val), HV_OK);
  EXPECT_EQ(map.t, T_MAP);
  // val is reused after it was stored, so the map must hold a reference of its own.
  Api().ValueStringDataSet(&val, L"light", 5, 0);
  EXPECT_EQ(Api().ValueSetValueToKey(&map, &key, &val), HV_OK) << "the same key again replaces";
  for (VALUE* v : {&key, &keyCopy, &val}) Api().ValueClear(v);
  // The entry was added under keyCopy and replaced under key. One entry means that keys are
  // compared as values.
  EXPECT_EQ(UiEngine::value::MapSize(&map), 1u);
  VALUE probe;
  Api().ValueInit(&probe);
  Api().ValueStringDataSet(&probe, L"theme", 5, 0);
  // The result points into the map, so it is read before the map is cleared.
  const VALUE* got = UiEngine::value::MapGet(&map, &probe);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(StringOf(*got), L"light");
  Api().ValueClear(&probe);

  VALUE str;
  Api().ValueInit(&str);
  Api().ValueStringDataSet(&str, L"x", 1, 0);
  // An undefined value turns into a map on first use, but a string is refused rather than
  // overwritten.
  EXPECT_EQ(Api().ValueSetValueToKey(&str, &map, &map), HV_INCOMPATIBLE_TYPE);
  Api().ValueClear(&str);
  Api().ValueClear(&map);
}

TEST(Value, ForeignOrFreedDataIsNeverFollowed) {
  VALUE v;
  Api().ValueInit(&v);
  Api().ValueStringDataSet(&v, L"x", 1, 0);
  // Struct assignment takes no reference, unlike ValueCopy, so this copy still carries the old
  // data after the string is gone.
  VALUE stale = v;  // a bitwise copy that outlives the string
  Api().ValueClear(&v);
  LPCWSTR chars = nullptr;
  EXPECT_EQ(Api().ValueStringData(&stale, &chars, nullptr), HV_INCOMPATIBLE_TYPE);
  EXPECT_EQ(Api().ValueClear(&stale), HV_OK);

  VALUE garbage{T_STRING, 0, 0x12345678u};
  VALUE dst;
  Api().ValueInit(&dst);
  // A string type whose data the engine never issued is copied as undefined, and the call still
  // reports success.
  EXPECT_EQ(Api().ValueCopy(&dst, &garbage), HV_OK);
  EXPECT_EQ(dst.t, T_UNDEFINED);
  EXPECT_EQ(Api().ValueClear(&garbage), HV_OK);
  EXPECT_EQ(Api().ValueInit(nullptr), HV_BAD_PARAMETER);
  EXPECT_EQ(Api().ValueStringDataSet(nullptr, L"x", 1, 0), HV_BAD_PARAMETER);
}

}  // namespace

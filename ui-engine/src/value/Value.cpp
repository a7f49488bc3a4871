/*
 * Implements the VALUE operations over reference-counted heap objects. A setter makes an object
 * with a count of one, Copy shares it, and Clear gives the share back, freeing the object with its
 * last one. A registry of live objects stands between a VALUE's raw d and its use as a pointer.
 * Maps are copied on write: SetValueToKey gives a VALUE its own map before changing one that is
 * shared.
 */
#include "value/Value.h"

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

namespace UiEngine::value {
namespace {

struct Heap {
  explicit Heap(UINT t) : type(t) {}
  virtual ~Heap() = default;
  // The first reference belongs to the VALUE that Put fills, so Put does not increment.
  unsigned refs = 1;
  UINT type;
};
struct StringHeap final : Heap {
  explicit StringHeap(std::wstring s) : Heap(T_STRING), text(std::move(s)) {}
  std::wstring text;
};
struct MapHeap final : Heap {
  MapHeap() : Heap(T_MAP) {}
  // The map holds one reference per heap key and item; dropping them here can free nested maps in
  // turn.
  ~MapHeap() override {
    for (auto& e : entries) {
      Clear(&e.first);
      Clear(&e.second);
    }
  }
  std::vector<std::pair<VALUE, VALUE>> entries;
};

// Never destroyed: values held by other statics may be cleared at exit after it would.
std::unordered_set<const Heap*>& Live() {
  static auto* live = new std::unordered_set<const Heap*>();
  return *live;
}

bool HoldsHeap(UINT t) { return t == T_STRING || t == T_MAP || t == T_ARRAY; }

// The heap object of v when it is a live one of v's type.
Heap* HeapOf(const VALUE* v) {
  if (!v || !HoldsHeap(v->t) || !v->d) return nullptr;
  auto* h = reinterpret_cast<Heap*>(static_cast<std::uintptr_t>(v->d));
  // The registry lookup comes first: on a miss the || stops before h->type would read freed
  // memory.
  if (!Live().count(h) || h->type != v->t) return nullptr;
  return h;
}

void Put(VALUE* v, Heap* h) {
  Live().insert(h);
  v->t = h->type;
  v->u = 0;
  v->d = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
}

void Unref(Heap* h) {
  if (--h->refs == 0) {
    Live().erase(h);
    delete h;
  }
}

bool KeyEquals(const VALUE& a, const VALUE& b) {
  if (a.t != b.t) return false;
  if (a.t == T_STRING) {
    std::wstring x, y;
    GetString(&a, x);
    GetString(&b, y);
    return x == y;
  }
  // Other types compare by the bits of d. The type check above keeps integer 1 and boolean 1 apart
  // as keys.
  return a.d == b.d;
}

}  // namespace

UINT Init(VALUE* v) {
  if (!v) return HV_BAD_PARAMETER;
  v->t = T_UNDEFINED;
  v->u = 0;
  v->d = 0;
  return HV_OK;
}

UINT Clear(VALUE* v) {
  if (!v) return HV_BAD_PARAMETER;
  if (Heap* h = HeapOf(v)) Unref(h);
  return Init(v);
}

UINT Copy(VALUE* dst, const VALUE* src) {
  if (!dst || !src) return HV_BAD_PARAMETER;
  if (dst == src) return HV_OK;
  VALUE copy = *src;
  if (HoldsHeap(copy.t)) {
    Heap* h = HeapOf(&copy);
    if (h)
      ++h->refs;
    else
      copy = VALUE{T_UNDEFINED, 0, 0};
  }
  // Runs after the new reference is taken, as src may sit inside the map that dst holds and go
  // away with it.
  Clear(dst);
  *dst = copy;
  return HV_OK;
}

UINT StringDataSet(VALUE* v, LPCWSTR chars, UINT numChars, UINT units) {
  if (!v) return HV_BAD_PARAMETER;
  // Copied before v is cleared, since chars may point into the string v holds now.
  std::wstring s = chars ? std::wstring(chars, numChars) : std::wstring();
  Clear(v);
  Put(v, new StringHeap(std::move(s)));
  v->u = units;
  return HV_OK;
}

UINT StringData(const VALUE* v, LPCWSTR* chars, UINT* numChars) {
  if (!v || !chars) return HV_BAD_PARAMETER;
  auto* h = static_cast<StringHeap*>(v->t == T_STRING ? HeapOf(v) : nullptr);
  if (!h) return HV_INCOMPATIBLE_TYPE;
  *chars = h->text.c_str();
  if (numChars) *numChars = static_cast<UINT>(h->text.size());
  return HV_OK;
}

UINT IntData(const VALUE* v, INT* data) {
  if (!v || !data) return HV_BAD_PARAMETER;
  if (v->t != T_INT && v->t != T_BOOL) return HV_INCOMPATIBLE_TYPE;
  *data = static_cast<INT>(static_cast<std::uint32_t>(v->d));
  return HV_OK;
}

UINT IntDataSet(VALUE* v, INT data, UINT type, UINT units) {
  if (!v) return HV_BAD_PARAMETER;
  if (type != T_INT && type != T_BOOL) return HV_BAD_PARAMETER;
  Clear(v);
  v->t = type;
  v->u = units;
  // Widened without sign: -1 is stored as 0x00000000FFFFFFFF, and IntData narrows it back to -1.
  v->d = static_cast<std::uint32_t>(data);
  return HV_OK;
}

UINT SetValueToKey(VALUE* v, const VALUE* key, const VALUE* item) {
  if (!v || !key || !item) return HV_BAD_PARAMETER;
  if (v->t == T_UNDEFINED || v->t == T_NULL) {
    Clear(v);
    Put(v, new MapHeap());
  }
  auto* m = static_cast<MapHeap*>(v->t == T_MAP ? HeapOf(v) : nullptr);
  if (!m) return HV_INCOMPATIBLE_TYPE;
  if (m->refs > 1) {
    // Shared with a copy: change our own.
    auto* own = new MapHeap();
    for (auto& e : m->entries) {
      VALUE k{}, x{};
      Copy(&k, &e.first);
      Copy(&x, &e.second);
      own->entries.emplace_back(k, x);
    }
    // The other holders keep the old map: a count of 2 drops to 1 here, and v moves to its own map
    // with a count of one.
    Unref(m);
    Put(v, own);
    m = own;
  }
  // A linear search; an equal key gets its item replaced, so keys stay unique and keep their
  // insertion order.
  for (auto& e : m->entries)
    if (KeyEquals(e.first, *key)) return Copy(&e.second, item);
  VALUE k{}, x{};
  Copy(&k, key);
  Copy(&x, item);
  m->entries.emplace_back(k, x);
  return HV_OK;
}

void SetString(VALUE* v, std::wstring_view s) { StringDataSet(v, s.data(), static_cast<UINT>(s.size()), 0); }

void SetInt(VALUE* v, int i) { IntDataSet(v, i, T_INT, 0); }

bool GetString(const VALUE* v, std::wstring& out) {
  auto* h = static_cast<StringHeap*>(v && v->t == T_STRING ? HeapOf(v) : nullptr);
  if (!h) return false;
  out = h->text;
  return true;
}

std::size_t MapSize(const VALUE* v) {
  auto* m = static_cast<MapHeap*>(v && v->t == T_MAP ? HeapOf(v) : nullptr);
  return m ? m->entries.size() : 0;
}

// The pointer leads into the map's entry vector, so adding an entry or clearing the map can
// invalidate it.
const VALUE* MapGet(const VALUE* v, const VALUE* key) {
  auto* m = static_cast<MapHeap*>(v && v->t == T_MAP && key ? HeapOf(v) : nullptr);
  if (!m) return nullptr;
  for (auto& e : m->entries)
    if (KeyEquals(e.first, *key)) return &e.second;
  return nullptr;
}

}  // namespace UiEngine::value

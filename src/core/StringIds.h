#pragma once
// The string table's ids by name, each defined once, in res/strings.def.

namespace ids {
enum : unsigned {
#define STR(name, id, text) name = id,
#define UI(key, text)
#include "strings.def"
#undef STR
#undef UI
};
}  // namespace ids

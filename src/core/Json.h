#pragma once
// Just enough JSON writing for machine-readable output (morvane-cli --json).

#include <string>
#include <string_view>

// `text` as a JSON string literal. Bytes that are not valid UTF-8 (server output may be
// anything) become U+FFFD; control characters, C1 (U+0080 to U+009F) too, are escaped.
std::string JsonString(std::string_view text);

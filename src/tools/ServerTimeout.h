#pragma once
// The time-out of tools that wait for one server's answer: how long a silent server is waited
// for, and the failure that says it was.

#include <cstdint>
#include <string>

#include "ToolDefinition.h"

// "Timeout", whole seconds: an option of the command line, which has no stop button. The page
// waits as long, and can be stopped sooner.
template <class TSettings>
CSettingField<TSettings> TimeoutSettingField(
    uint32_t TSettings::*field, uint32_t defaultSeconds,
    const char* help = "give up on a server that says nothing for this long") {
  return {{.name = "Timeout",
           .kind = ESettingKind::kNumber,
           .control = ESettingControl::kNone,
           .controlId = "",
           .defaultValue = defaultSeconds,
           .minimum = 1,
           .maximum = 3600,
           .valueName = "SECONDS",
           .help = help},
          field};
}

// The failure of a run whose server said nothing within `seconds`.
CResult NoAnswerWithin(const std::string& server, uint32_t seconds);

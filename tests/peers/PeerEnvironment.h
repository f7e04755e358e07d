#pragma once
// What tests/support/run-isolated --peers provides to the peer tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The address in environment variable `name`; a failure (not a skip) outside the harness,
// where the peers do not exist.
inline std::string PeerAddress(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    ADD_FAILURE() << name << " is not set: run through tests/support/run-isolated --peers";
    return {};
  }
  return value;
}

#pragma once
// What tests/support/run-isolated --peers provides to the peer tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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

// A program's output as lines, without their LF or CR LF ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

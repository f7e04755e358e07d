#pragma once
// Standard input for an echo run in a test: the lines handed over all at once, never waited
// for.

#include <string>
#include <utility>
#include <vector>

#include "tools/echo/EchoTool.h"

class CFakeLines final : public IEchoLineSource {
 public:
  explicit CFakeLines(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
  int Descriptor() const override { return -1; }
  bool Read(std::vector<CEchoInputPiece>& pieces) override {
    for (std::string& line : m_lines) pieces.push_back({std::move(line), true});
    m_lines.clear();
    return false;
  }

 private:
  std::vector<std::string> m_lines;
};

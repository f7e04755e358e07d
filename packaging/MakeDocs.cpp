// make-docs TEMPLATE OUTPUT [NAME=VALUE...]: writes TEMPLATE with its placeholders filled from
// the tool registry (see CommandDocs.h) and from the NAME=VALUE pairs given.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "cli/CommandDocs.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: make-docs TEMPLATE OUTPUT [NAME=VALUE...]\n", stderr);
    return 2;
  }
  std::map<std::string, std::string> values = RegistryPlaceholders();
  for (int i = 3; i < argc; ++i) {
    const std::string pair = argv[i];
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "make-docs: %s is not NAME=VALUE\n", argv[i]);
      return 2;
    }
    values[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make-docs: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string missing;
  const std::optional<std::string> filled = FillTemplate(text, values, missing);
  if (!filled) {
    std::fprintf(stderr, "make-docs: %s: nothing fills @%s@\n", argv[1], missing.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << *filled;
  out.close();
  if (!out) {
    std::fprintf(stderr, "make-docs: cannot write %s\n", argv[2]);
    std::filesystem::remove(argv[2]);
    return 1;
  }
  return 0;
}

// A program for the user-tool tests to start: writes its working directory and then each of its
// arguments, every one ended by a NUL byte, to the file that MORVANE_RECORD_FILE names. The
// file appears whole (written beside it, then renamed), so a test can wait for it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const char* target = std::getenv("MORVANE_RECORD_FILE");
  if (!target) return 2;
  std::string record = std::filesystem::current_path().string();
  record += '\0';
  for (int i = 1; i < argc; ++i) {
    record += argv[i];
    record += '\0';
  }
  const std::string partial = std::string(target) + ".part";
  {
    std::ofstream out(partial, std::ios::binary);
    out << record;
    if (!out.flush()) return 1;
  }
  return std::rename(partial.c_str(), target) == 0 ? 0 : 1;
}

// The services.dat table over fixture files, the system's service names from netbase's
// /etc/services, and scripts/make-services-dat read back through the table.

#include "net/ServiceNames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own under the test's temporary folder, removed with this object.
class CFixtureFolder {
 public:
  CFixtureFolder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    m_path = fs::path(testing::TempDir()) /
             ("service-names-" + std::to_string(getpid()) + "-" + test->name());
    fs::remove_all(m_path);
    fs::create_directories(m_path);
  }
  ~CFixtureFolder() { fs::remove_all(m_path); }

  fs::path Write(const std::string& name, const std::string& text) const {
    const fs::path path = m_path / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  fs::path operator/(const std::string& name) const { return m_path / name; }

 private:
  fs::path m_path;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One line in the columns of services.dat: name 0-15, key 16-25, a blank, description.
std::string Line(const std::string& name, const std::string& key, const std::string& text) {
  std::string line = name;
  line.resize(16, ' ');
  line += key;
  line.resize(26, ' ');
  return line + ' ' + text;
}

std::string Joined(std::initializer_list<std::string> pieces) {
  std::string text;
  for (const auto& piece : pieces) text += piece;
  return text;
}

// The faults it shows: comments stored (the "//" line after the real 53/udp would win), the
// first of two keys kept, CR LF left in a description, a short line or a missing last line end
// cutting the load short.
const std::string kTable = Joined({
    Line("domain", "53/udp", "first") + "\n",
    "\n",
    Line("ftp", "21/tcp", "File Transfer") + "\n",
    Line("domain", "53/udp", "Domain Name Server") + "\n",
    Line("name", "27/tcp", "") + "\n",  // exactly 27 characters
    Line("reserved", "0/tcp", "Port zero") + "\n",
    "short line\n",
    Line("bad", "8x/tcp", "Malformed port") + "\n",
    Line("telnet", "23/tcp", "Telnet   ") + "\r\n",
    Line("// comment", "53/udp", "commented out") + "\n",
    Line("/etc", "22/tcp", "one slash is a comment too") + "\n",
    Line("last", "24/udp", "no line end"),
});

TEST(ServiceNamesTest, KeyAndDescriptionComeFromFixedColumns) {
  struct {
    std::string line, key, description;
  } const cases[] = {
      {Line("ftp", "21/tcp", "File Transfer"), "21/tcp", "ftp - File Transfer"},
      {Line("name", "53/udp", ""), "53/udp", "name -"},  // 27 characters
      {Line("name", "53/udp", "text   "), "53/udp", "name - text"},
      // A name filling all 16 columns runs into the key and still parts at column 16.
      {"sixteen-letters-21/tcp     x", "21/tcp", "sixteen-letters- - x"},
      // The key is ten columns at most; column 26 is skipped whatever it holds.
      {"a               65535/sctpXtext", "65535/sctp", "a - text"},
      // Blanks around the key, tabs among them, are not part of it.
      {"a               \t9/udp\t\t\t  x", "9/udp", "a - x"},
      {"a               1/tcp", "1/tcp", "a -"},       // shorter than 27
      {"a               7", "7", "a -"},               // 17 characters: a one-character key
      {"a              7", "", "a              7 -"},  // 16 characters: no key
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CServiceNameTable::KeyOf(c.line), c.key) << '"' << c.line << '"';
    EXPECT_EQ(CServiceNameTable::DescriptionOf(c.line), c.description) << '"' << c.line << '"';
  }
}

TEST(ServiceNamesTest, LookupFindsTheLastLineOfAKeyAndSkipsComments) {
  CFixtureFolder folder;
  const CServiceNameTable table({folder.Write("services.dat", kTable)});
  struct {
    uint32_t port;
    int protocol;
    const char* text;  // nullptr: not found
  } const cases[] = {
      {53, kServiceUdp, "domain - Domain Name Server"},
      {53, kServiceTcp, nullptr},  // the protocol is part of the key
      {21, kServiceTcp, "ftp - File Transfer"},
      {27, kServiceTcp, "name -"},
      {0, kServiceTcp, "reserved - Port zero"},
      {8, kServiceTcp, nullptr},  // "8x/tcp" never matches
      {23, kServiceTcp, "telnet - Telnet"},
      {22, kServiceTcp, nullptr},  // "/etc" line
      {24, kServiceUdp, "last - no line end"},
      {21, 0, nullptr},  // no such protocol code
      {21, 3, nullptr},
  };
  for (const auto& c : cases) {
    std::string text = "before";
    EXPECT_EQ(table.Lookup(c.port, c.protocol, text), c.text != nullptr)
        << c.port << " protocol " << c.protocol;
    EXPECT_EQ(text, c.text != nullptr ? c.text : "before") << c.port << " protocol " << c.protocol;
  }
}

TEST(ServiceNamesTest, FirstCandidateThatOpensIsTheTable) {
  CFixtureFolder folder;
  fs::create_directories(folder / "folder.dat");
  const CServiceNameTable table({folder / "missing.dat", folder / "folder.dat",
                                 folder.Write("first.dat", Line("first", "7/tcp", "one")),
                                 folder.Write("second.dat", Line("second", "9/tcp", "two"))});
  std::string text;
  EXPECT_TRUE(table.Lookup(7, kServiceTcp, text));
  EXPECT_EQ(text, "first - one");
  EXPECT_FALSE(table.Lookup(9, kServiceTcp, text));  // the later file is never read
}

TEST(ServiceNamesTest, MissingFileFailsAndALaterLookupLoadsIt) {
  CFixtureFolder folder;
  const CServiceNameTable table({folder / "a.dat", folder / "b.dat"});
  std::string text = "before";
  EXPECT_FALSE(table.Lookup(53, kServiceUdp, text));
  EXPECT_EQ(text, "before");

  folder.Write("b.dat", kTable);
  ASSERT_TRUE(table.Lookup(53, kServiceUdp, text));
  EXPECT_EQ(text, "domain - Domain Name Server");

  // Loaded once: a file appearing later, earlier among the candidates, changes nothing.
  folder.Write("a.dat", Line("other", "53/udp", "other"));
  ASSERT_TRUE(table.Lookup(53, kServiceUdp, text));
  EXPECT_EQ(text, "domain - Domain Name Server");
}

TEST(ServiceNamesTest, OversizedFileIsUnreadableAndLongLinesAreCut) {
  CFixtureFolder folder;
  // A real table with more than 16 MiB of padding after it: refused as a whole.
  std::string huge = Line("ftp", "21/tcp", "File Transfer") + "\n";
  huge += std::string(16 * 1024 * 1024, '\n');
  const CServiceNameTable refused({folder.Write("huge.dat", huge)});
  std::string text;
  EXPECT_FALSE(refused.Lookup(21, kServiceTcp, text));

  const CServiceNameTable cut(
      {folder.Write("long.dat", Line("long", "80/tcp", std::string(100000, 'x')) + "\n" +
                                    Line("next", "81/tcp", "after") + "\n")});
  ASSERT_TRUE(cut.Lookup(80, kServiceTcp, text));
  EXPECT_EQ(text.rfind("long - xxx", 0), 0u);
  EXPECT_LT(text.size(), 10000u);
  ASSERT_TRUE(cut.Lookup(81, kServiceTcp, text));  // the rest of the long line is not a line
  EXPECT_EQ(text, "next - after");
}

TEST(ServiceNamesTest, ThreadsLookingUpFirstAllSeeTheLoadedTable) {
  CFixtureFolder folder;
  const CServiceNameTable table({folder.Write("services.dat", kTable)});
  constexpr int kThreads = 16;
  std::vector<std::string> texts(kThreads);
  std::vector<int> found(kThreads, 0);
  std::latch start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        found[static_cast<size_t>(i)] =
            table.Lookup(53, kServiceUdp, texts[static_cast<size_t>(i)]) ? 1 : 0;
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(found[static_cast<size_t>(i)], 1) << i;
    EXPECT_EQ(texts[static_cast<size_t>(i)], "domain - Domain Name Server") << i;
  }
}

TEST(ServiceNamesTest, SystemServiceNameIsThePrimaryNameOrTheNumber) {
  struct {
    uint16_t port;
    const char* protocol;
    const char* name;
  } const cases[] = {
      {22, "tcp", "ssh"},    {22, "udp", "22"},  // netbase lists ssh for tcp only
      {53, "udp", "domain"}, {999, "tcp", "999"}, {65535, "udp", "65535"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemServiceName(c.port, c.protocol), c.name) << c.port << '/' << c.protocol;
  }
}

TEST(ServiceNamesTest, ScriptWritesColumnsTheTableReadsBack) {
  CFixtureFolder folder;
  const fs::path source = folder.Write("services",
                                       "# Network services, Internet style\n"
                                       "\n"
                                       "tcpmux\t\t1/tcp\t\t\t\t# TCP port service multiplexer\n"
                                       "echo\t\t7/tcp\n"
                                       "discard\t\t9/udp\t\tsink null\n"
                                       "rtmp\t\t1/ddp\t\t\t# Routing Table Maintenance Protocol\n"
                                       "clc-build-daemon 8990/tcp\t\t# Common lisp build daemon\n"
                                       "domain\t\t53/udp\t\t\t#  Domain\tName  Server \n"
                                       "dns\t\t53/udp\t\t\t# a second name: left out\n"
                                       "badport\t\t9x/tcp\n"
                                       "noport\n"
                                       "max\t\t65535/udp  alias # comment wins over aliases\n"
                                       "snmp\t\t161/tcp\t\t\t# Simple Net Mgmt Protocol\n"
                                       "snmp\t\t161/udp\t\tsnmpd\n"
                                       "ntp\t\t123/tcp\n"
                                       "ntp\t\t123/udp\t\t\t# Network Time Protocol\n"
                                       "exec\t\t512/tcp\n"
                                       "biff\t\t512/udp\t\tcomsat\n");
  const fs::path output = folder / "services.dat";
  const std::vector<std::string> args = {MORVANE_SOURCE_DIR "/scripts/make-services-dat",
                                         source.string(), output.string()};
  const CCliRun run = RunProgram(MORVANE_PYTHON3, args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(":10: bad port"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(":11: no port/protocol"), std::string::npos) << run.err;

  const std::string produced = ReadAll(output);
  EXPECT_EQ(produced.rfind("//", 0), 0u) << produced;
  std::istringstream lines(produced);
  int entries = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("//", 0) == 0) continue;
    ++entries;
    ASSERT_GE(line.size(), 27u) << line;
    EXPECT_EQ(line[15], ' ') << line;  // a name never runs into the key
    EXPECT_EQ(line[26], ' ') << line;
    EXPECT_NE(line[27], ' ') << line;
    EXPECT_EQ(line.find('\t'), std::string::npos) << line;
  }
  EXPECT_EQ(entries, 12) << produced;  // not rtmp (ddp), dns (repeated key), the malformed two

  const CServiceNameTable table({output});
  struct {
    uint32_t port;
    int protocol;
    const char* text;
  } const cases[] = {
      {1, kServiceTcp, "tcpmux - TCP port service multiplexer"},
      {7, kServiceTcp, "echo - echo"},          // no comment, no alias: the name again
      {9, kServiceUdp, "discard - sink null"},  // the aliases
      {8990, kServiceTcp, "clc-build-daemo - Common lisp build daemon (clc-build-daemon)"},
      {53, kServiceUdp, "domain - Domain Name Server"},  // the first of a key, blanks folded
      {65535, kServiceUdp, "max - comment wins over aliases"},
      // A service without a comment under one protocol borrows the other's, before its
      // aliases; a different service on the same number does not.
      {161, kServiceUdp, "snmp - Simple Net Mgmt Protocol"},
      {123, kServiceTcp, "ntp - Network Time Protocol"},
      {512, kServiceTcp, "exec - exec"},
      {512, kServiceUdp, "biff - comsat"},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_TRUE(table.Lookup(c.port, c.protocol, text)) << c.port;
    EXPECT_EQ(text, c.text) << c.port;
  }

  // Same list, same bytes.
  const fs::path again = folder / "again.dat";
  ASSERT_EQ(RunProgram(MORVANE_PYTHON3, {args[0], source.string(), again.string()}).status, 0);
  EXPECT_EQ(ReadAll(again), produced);
}

}  // namespace

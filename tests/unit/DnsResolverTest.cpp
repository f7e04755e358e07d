// The resolver's configuration: name servers from resolv.conf texts and host entries from
// hosts-file texts. Nothing here sends: every server named is a dotted quad (no lookup) and
// every host lookup through the resolver is found in its hosts file. Queries run against
// real and fixture servers in tests/peers/DnsPeerTest.cpp.

#include "net/dns/DnsResolver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Servers = std::vector<std::string>;

std::string Dotted(in_addr address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

// A file under the test's own temporary folder.
class CFixtureFile {
 public:
  CFixtureFile(const std::string& name, const std::string& text)
      : m_path(std::filesystem::path(testing::TempDir()) /
               ("dns-resolver-" + std::to_string(getpid()) + "-" + name)) {
    std::ofstream(m_path) << text;
  }
  ~CFixtureFile() { std::filesystem::remove(m_path); }
  std::string Path() const { return m_path.string(); }

 private:
  std::filesystem::path m_path;
};

TEST(DnsResolverTest, SplitServerListSplitsAtCommasAndBlanks) {
  struct {
    const char* value;
    Servers servers;
    bool lastIsServer;  // the text after the last separator is not empty
  } const cases[] = {
      {"10.0.0.1 10.0.0.2", {"10.0.0.1", "10.0.0.2"}, true},
      {"10.0.0.1,10.0.0.2", {"10.0.0.1", "10.0.0.2"}, true},
      {"10.0.0.1,10.0.0.2,", {"10.0.0.1", "10.0.0.2"}, false},
      {"10.0.0.1, 10.0.0.2", {"10.0.0.1", "10.0.0.2"}, true},  // empty piece between
      {"10.0.0.1\t10.0.0.2", {"10.0.0.1", "10.0.0.2"}, true},
      {"10.0.0.1", {"10.0.0.1"}, true},
      {"10.0.0.1 ", {"10.0.0.1"}, false},
      {" 10.0.0.1", {"10.0.0.1"}, true},
      {"ns.example,,10.0.0.3", {"ns.example", "10.0.0.3"}, true},
      {"", {}, false},
      {", ,", {}, false},
  };
  for (const auto& c : cases) {
    Servers servers{"earlier"};
    EXPECT_EQ(SplitServerList(c.value, servers), c.lastIsServer) << '"' << c.value << '"';
    Servers expected{"earlier"};  // appended, never replaced
    expected.insert(expected.end(), c.servers.begin(), c.servers.end());
    EXPECT_EQ(servers, expected) << '"' << c.value << '"';
  }
}

TEST(DnsResolverTest, ReadNameServersTakesNameserverLinesOnly) {
  struct {
    const char* name;
    const char* text;
    Servers servers;
    bool setsCurrent;
  } const cases[] = {
      {"one line", "nameserver 10.0.0.1\n", {"10.0.0.1"}, true},
      {"several lines in order",
       "nameserver 10.0.0.1\nnameserver 10.0.0.2\n",
       {"10.0.0.1", "10.0.0.2"},
       true},
      {"two on one line", "nameserver 10.0.0.1 10.0.0.2\n", {"10.0.0.1", "10.0.0.2"}, true},
      {"trailing separator", "nameserver 10.0.0.1,10.0.0.2,\n", {"10.0.0.1", "10.0.0.2"}, false},
      {"one line of two ends in a separator",
       "nameserver 10.0.0.1,\nnameserver 10.0.0.2\n",
       {"10.0.0.1", "10.0.0.2"},
       true},
      {"layout blanks and CR LF", "nameserver\t 10.0.0.1 \t\r\n", {"10.0.0.1"}, true},
      {"comments",
       "# nameserver 10.9.9.9\n; nameserver 10.9.9.8\nnameserver 10.0.0.1 # home\n",
       {"10.0.0.1"},
       true},
      {"other keywords",
       "search example.org\noptions ndots:2\nnameservers 10.9.9.9\n"
       "nameserver\n nameserver 10.9.9.7\nnameserver 10.0.0.1\n",
       {"10.0.0.1"},
       true},
      {"IPv6 listed too", "nameserver ::1\nnameserver 10.0.0.1\n", {"::1", "10.0.0.1"}, true},
      {"none", "domain example.org\n", {}, false},
      {"empty", "", {}, false},
  };
  for (const auto& c : cases) {
    std::istringstream text(c.text);
    const CNameServerList list = ReadNameServers(text);
    EXPECT_EQ(list.servers, c.servers) << c.name;
    EXPECT_EQ(list.setsCurrent, c.setsCurrent) << c.name;
  }
}

TEST(DnsResolverTest, ConstructionTakesServersFromResolvConf) {
  struct {
    const char* name;
    const char* text;
    Servers servers;
    std::string current;
  } const cases[] = {
      {"first server current",
       "nameserver 10.0.0.1\nnameserver 10.0.0.2\n",
       {"10.0.0.1", "10.0.0.2"},
       "10.0.0.1"},
      {"trailing separator keeps the default",
       "nameserver 10.0.0.1,10.0.0.2,\n",
       {"10.0.0.1", "10.0.0.2"},
       CDnsResolver::kDefaultServer},
      // The current server is the list's first, whichever line ended in a server.
      {"first of the list",
       "nameserver 10.0.0.1,\nnameserver 10.0.0.2\n",
       {"10.0.0.1", "10.0.0.2"},
       "10.0.0.1"},
      // An IPv6 server is current as it is written.
      {"IPv6 first",
       "nameserver ::1\nnameserver 10.0.0.1\n",
       {"::1", "10.0.0.1"},
       "::1"},
      {"no nameserver line", "search example.org\n", {}, CDnsResolver::kDefaultServer},
  };
  for (const auto& c : cases) {
    const CFixtureFile resolvConf("resolv.conf", c.text);
    const CDnsResolver resolver(resolvConf.Path(), "/nonexistent/hosts");
    EXPECT_EQ(resolver.Servers(), c.servers) << c.name;
    EXPECT_EQ(resolver.CurrentServer(), c.current) << c.name;
  }
}

TEST(DnsResolverTest, MissingResolvConfLeavesTheDefaultServer) {
  const CDnsResolver resolver("/nonexistent/resolv.conf", "/nonexistent/hosts");
  EXPECT_TRUE(resolver.Servers().empty());
  EXPECT_EQ(resolver.CurrentServer(), CDnsResolver::kDefaultServer);
  in_addr address{};
  EXPECT_EQ(inet_pton(AF_INET, CDnsResolver::kDefaultServer, &address), 1);
}

TEST(DnsResolverTest, SetServerTakesDottedQuadsAsTheyAre) {
  CDnsResolver resolver("/nonexistent/resolv.conf", "/nonexistent/hosts");
  EXPECT_EQ(resolver.SetServer("192.0.2.53"), 1);
  EXPECT_EQ(resolver.CurrentServer(), "192.0.2.53");
  EXPECT_EQ(resolver.SetServer("2001:db8::53"), 1);
  EXPECT_EQ(resolver.CurrentServer(), "2001:db8::53");
  // IPv6 texts that are no usable address are never looked up as names either.
  for (const char* refused : {"[2001:db8::53]", "::ffff:192.0.2.53", "fe80::53", "2001:db8::53%lo",
                              "2001:db8::zz"}) {
    EXPECT_EQ(resolver.SetServer(refused), 0) << refused;
    EXPECT_EQ(resolver.CurrentServer(), "2001:db8::53") << refused;
  }
}

TEST(DnsResolverTest, FindInHostsFileMatchesTheNameAndEveryAlias) {
  struct {
    const char* name;
    const char* hosts;
    const char* wanted;
    bool found;
    std::string entryName;  // the canonical name, as the file spells it
    Servers aliases;
    std::string address;
  } const cases[] = {
      {"blanks and a comment",
       "10.1.1.1   lab-pc  # the lab\n",
       "LAB-PC",
       true,
       "lab-pc",
       {},
       "10.1.1.1"},
      {"canonical name with aliases",
       "10.1.1.1 lab-pc pc1 PC-Lab\n",
       "lab-pc",
       true,
       "lab-pc",
       {"pc1", "PC-Lab"},
       "10.1.1.1"},
      {"first alias",
       "10.1.1.1 lab-pc pc1 PC-Lab\n",
       "PC1",
       true,
       "lab-pc",
       {"pc1", "PC-Lab"},
       "10.1.1.1"},
      {"last alias, blanks and tabs",
       "10.1.1.1\tlab-pc \t pc1\tPC-Lab \r\n",
       "pc-lab",
       true,
       "lab-pc",
       {"pc1", "PC-Lab"},
       "10.1.1.1"},
      {"a comment ends the aliases",
       "10.1.1.1 lab-pc pc1#pc2\n10.1.1.2 pc2\n",
       "pc2",
       true,
       "pc2",
       {},
       "10.1.1.2"},
      {"commented-out alias kept out",
       "10.1.1.1 lab-pc pc1 # pc2\n",
       "lab-pc",
       true,
       "lab-pc",
       {"pc1"},
       "10.1.1.1"},
      {"all the names are no name", "10.1.1.1 lab-pc pc1\n", "lab-pc pc1", false, "", {}, ""},
      {"tab", "10.1.1.2\tlab-pc\n", "lab-pc", true, "lab-pc", {}, "10.1.1.2"},
      {"leading blanks", "  \t10.1.1.3 Lab-PC\n", "lab-pc", true, "Lab-PC", {}, "10.1.1.3"},
      {"CR LF", "10.1.1.4 lab-pc\r\n", "lab-pc", true, "lab-pc", {}, "10.1.1.4"},
      {"commented out", "# 10.1.1.5 lab-pc\n#10.1.1.6 lab-pc\n", "lab-pc", false, "", {}, ""},
      {"first match wins",
       "10.1.1.7 pc1 lab-pc\n10.1.1.8 lab-pc\n",
       "lab-pc",
       true,
       "pc1",
       {"lab-pc"},
       "10.1.1.7"},
      {"no blank on the line", "10.1.1.9\nlab-pc\n", "lab-pc", false, "", {}, ""},
      {"IPv6 line skipped",
       "::1 lab-pc\n10.1.1.10 lab-pc\n",
       "lab-pc",
       true,
       "lab-pc",
       {},
       "10.1.1.10"},
      {"prefix of a name", "10.1.1.11 lab-pc2 pc-lab2\n", "lab-pc", false, "", {}, ""},
      {"an address is no name", "10.1.1.13 lab-pc\n", "10.1.1.13", false, "", {}, ""},
      {"blank lines", "\n   \n\t\n10.1.1.12 lab-pc\n", "lab-pc", true, "lab-pc", {}, "10.1.1.12"},
      {"empty file", "", "lab-pc", false, "", {}, ""},
  };
  for (const auto& c : cases) {
    std::istringstream hosts(c.hosts);
    const auto entry = FindInHostsFile(hosts, c.wanted);
    EXPECT_EQ(entry.has_value(), c.found) << c.name;
    if (!entry || !c.found) continue;
    EXPECT_EQ(entry->name, c.entryName) << c.name;
    EXPECT_EQ(entry->aliases, c.aliases) << c.name;
    ASSERT_EQ(entry->addresses.size(), 1u) << c.name;
    EXPECT_EQ(Dotted(entry->addresses[0]), c.address) << c.name;
  }
}

TEST(DnsResolverTest, GetHostByNameReadsTheHostsFileFirst) {
  const CFixtureFile hosts("hosts", "127.0.0.1 localhost\n10.1.1.1   lab-pc  # lab\n");
  // Were the hosts file skipped, the query would stay on loopback, where no server listens.
  const CFixtureFile resolvConf("resolv.conf", "nameserver 127.77.0.53\n");
  CDnsResolver resolver(resolvConf.Path(), hosts.Path());
  const auto entry = resolver.GetHostByName("LAB-PC");
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->name, "lab-pc");
  EXPECT_TRUE(entry->aliases.empty());
  ASSERT_EQ(entry->addresses.size(), 1u);
  EXPECT_EQ(Dotted(entry->addresses[0]), "10.1.1.1");
  EXPECT_FALSE(resolver.Message().IsHeld());
}

}  // namespace

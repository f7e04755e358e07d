#include "core/DesktopEntries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/UserToolDefaults.h"

namespace fs = std::filesystem;

namespace {

// A desktop of its own: data, config and program folders in a fresh temporary folder.
class CFixtureDesktop {
 public:
  CFixtureDesktop() {
    m_root = fs::temp_directory_path() /
             ("morvane-desktop-" + std::to_string(::getpid()) + "-" + std::to_string(s_count++));
    fs::remove_all(m_root);
    for (const char* dir : {"home/applications", "system/applications", "config", "bin"}) {
      fs::create_directories(m_root / dir);
    }
  }
  ~CFixtureDesktop() {
    std::error_code error;
    fs::remove_all(m_root, error);
  }
  CFixtureDesktop(const CFixtureDesktop&) = delete;
  CFixtureDesktop& operator=(const CFixtureDesktop&) = delete;

  std::string Path(const std::string& relative) const { return (m_root / relative).string(); }

  void Write(const std::string& relative, const std::string& text) const {
    fs::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative, std::ios::binary) << text;
  }
  // An executable in bin (or `relative`); returns its path.
  std::string Program(const std::string& relative) const {
    const std::string path =
        Path(relative.find('/') == std::string::npos ? "bin/" + relative : relative);
    Write(fs::path(path).lexically_relative(m_root).string(), "#!/bin/sh\n");
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
  // A desktop entry in the home (or system) data folder.
  void Entry(const std::string& id, const std::string& body, bool system = false) const {
    Write((system ? "system/applications/" : "home/applications/") + id,
          "[Desktop Entry]\nType=Application\n" + body);
  }

  CDesktopEnvironment Environment() const {
    return {{Path("home"), Path("system")}, {Path("config")}, Path("bin"), "ko_KR.UTF-8"};
  }
  std::vector<CDesktopEntry> Scan() const {
    return ScanDesktopEntries(Environment().dataDirs, "ko_KR.UTF-8");
  }

 private:
  static inline int s_count = 0;
  fs::path m_root;
};

struct CValueCase {
  const char* name;
  std::string text;
  std::string key;
  std::string locale;
  std::optional<std::string> value;
};

void PrintTo(const CValueCase& c, std::ostream* os) { *os << c.name; }

class KeyFileValueTest : public testing::TestWithParam<CValueCase> {};

TEST_P(KeyFileValueTest, FindsTheBestValue) {
  const CValueCase& c = GetParam();
  EXPECT_EQ(KeyFileValue(c.text, "Desktop Entry", c.key, c.locale), c.value);
}

const std::string kNames =
    "[Desktop Entry]\nName=Browser\nName[ko]=브라우저\nName[ko_KR]=웹 브라우저\n"
    "Name[sr@latin]=Pregledač\nName[sr_RS@latin]=Pregledač RS\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, KeyFileValueTest,
    testing::Values(
        CValueCase{"Plain", kNames, "Name", "", "Browser"},
        CValueCase{"CLocale", kNames, "Name", "C.UTF-8", "Browser"},
        CValueCase{"LangCountryFirst", kNames, "Name", "ko_KR.UTF-8", "웹 브라우저"},
        CValueCase{"LangWhenNoCountryMatch", kNames, "Name", "ko_KP", "브라우저"},
        CValueCase{"LangCountryModifier", kNames, "Name", "sr_RS.UTF-8@latin", "Pregledač RS"},
        CValueCase{"LangModifier", kNames, "Name", "sr_ME@latin", "Pregledač"},
        CValueCase{"OtherLanguage", kNames, "Name", "de_DE", "Browser"},
        CValueCase{"OnlyLocalised", "[Desktop Entry]\nName[ko]=이름\n", "Name", "en_GB",
                   std::nullopt},
        CValueCase{"Escapes", "[Desktop Entry]\nExec=a\\sb\\tc\\\\d\\ne\\rf\\qg\n", "Exec", "",
                   "a b\tc\\d\ne\rf\\qg"},
        CValueCase{"BlanksAroundEquals", "[Desktop Entry]\n Icon  =  web \r\n", "Icon", "", "web "},
        CValueCase{"CommentsAndBlankLines", "# Name=x\n\n[Desktop Entry]\n#Icon=y\nIcon=z\n",
                   "Icon", "", "z"},
        CValueCase{"FirstOfTwoCounts", "[Desktop Entry]\nIcon=a\nIcon=b\n", "Icon", "", "a"},
        CValueCase{"OtherGroupIgnored",
                   "[Desktop Action new]\nIcon=a\n[Desktop Entry]\nType=Application\n", "Icon", "",
                   std::nullopt},
        CValueCase{"GroupEndsAtTheNext", "[Desktop Entry]\n[Other]\nIcon=a\n", "Icon", "",
                   std::nullopt},
        CValueCase{"NoEquals", "[Desktop Entry]\nIcon\n", "Icon", "", std::nullopt},
        CValueCase{"LastLineWithoutLf", "[Desktop Entry]\nIcon=a", "Icon", "", "a"}),
    [](const testing::TestParamInfo<CValueCase>& p) { return std::string(p.param.name); });

struct CEntryCase {
  const char* name;
  std::string body;                              // after the group line
  std::optional<std::vector<std::string>> exec;  // nullopt: no entry
};

void PrintTo(const CEntryCase& c, std::ostream* os) { *os << c.name; }

class ParseDesktopEntryTest : public testing::TestWithParam<CEntryCase> {};

TEST_P(ParseDesktopEntryTest, ReadsApplicationsOnly) {
  const CEntryCase& c = GetParam();
  const auto entry = ParseDesktopEntry("[Desktop Entry]\n" + c.body, "x.desktop", "");
  ASSERT_EQ(entry.has_value(), c.exec.has_value());
  if (entry) {
    EXPECT_EQ(entry->exec, *c.exec);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDesktopEntryTest,
    testing::Values(
        CEntryCase{"FieldCodesRemoved", "Type=Application\nName=B\nExec=/opt/b --new %U %i %c %k\n",
                   std::vector<std::string>{"/opt/b", "--new"}},
        CEntryCase{"PercentSignKept", "Type=Application\nName=B\nExec=b 100%% --x=%u\n",
                   std::vector<std::string>{"b", "100%", "--x="}},
        CEntryCase{"QuotedArguments",
                   "Type=Application\nName=B\nExec=\"/opt/my b/b\" \"--a=\\\\$x\" --c\n",
                   std::vector<std::string>{"/opt/my b/b", "--a=$x", "--c"}},
        CEntryCase{"Link", "Type=Link\nName=B\nURL=http://b.example/\n", std::nullopt},
        CEntryCase{"NoType", "Name=B\nExec=b\n", std::nullopt},
        CEntryCase{"Hidden", "Type=Application\nName=B\nExec=b\nHidden=true\n", std::nullopt},
        CEntryCase{"NoName", "Type=Application\nExec=b\n", std::nullopt},
        CEntryCase{"NoExec", "Type=Application\nName=B\n", std::nullopt},
        CEntryCase{"OnlyFieldCodes", "Type=Application\nName=B\nExec=%u\n", std::nullopt},
        CEntryCase{"OpenQuote", "Type=Application\nName=B\nExec=\"b\n", std::nullopt}),
    [](const testing::TestParamInfo<CEntryCase>& p) { return std::string(p.param.name); });

TEST(DesktopEntriesTest, EntryFields) {
  const auto entry = ParseDesktopEntry(
      "[Desktop Entry]\nType=Application\nName=Web\nName[ko]=웹\nExec=web\nTryExec=web-bin\n"
      "Path=/srv/web\nIcon=web-icon\nCategories=Network;WebBrowser;\nTerminal=true\n"
      "NoDisplay=true\n",
      "org.web.desktop", "ko");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->id, "org.web.desktop");
  EXPECT_EQ(entry->name, "웹");
  EXPECT_EQ(entry->tryExec, "web-bin");
  EXPECT_EQ(entry->path, "/srv/web");
  EXPECT_EQ(entry->icon, "web-icon");
  EXPECT_EQ(entry->categories, (std::vector<std::string>{"Network", "WebBrowser"}));
  EXPECT_TRUE(entry->terminal);
  EXPECT_TRUE(entry->noDisplay);
}

std::vector<std::string> Ids(const std::vector<CDesktopEntry>& entries) {
  std::vector<std::string> ids;
  for (const CDesktopEntry& entry : entries) ids.push_back(entry.id + "=" + entry.name);
  return ids;
}

TEST(DesktopEntriesTest, ScanKeepsTheFirstOfEachIdInOrder) {
  const CFixtureDesktop desktop;
  desktop.Entry("b.desktop", "Name=B home\nExec=b\n");
  desktop.Entry("b.desktop", "Name=B system\nExec=b\n", true);
  desktop.Entry("a.desktop", "Name=A system\nExec=a\n", true);
  desktop.Entry("gone.desktop", "Name=Gone\nExec=g\nHidden=true\n");  // hides the system one
  desktop.Entry("gone.desktop", "Name=Gone system\nExec=g\n", true);
  desktop.Entry("kde/c.desktop", "Name=C\nExec=c\n", true);  // id "kde-c.desktop"
  desktop.Entry("big.desktop", "Name=Big\nExec=big\n#" + std::string(kMaxDesktopFileSize, 'x'));
  desktop.Write("home/applications/notes.txt",
                "[Desktop Entry]\nType=Application\nName=N\nExec=n\n");
  desktop.Entry("link.desktop", "Name=L\nExec=l\n", true);
  fs::remove(desktop.Path("system/applications/link.desktop"));
  fs::create_symlink(desktop.Path("system/applications/a.desktop"),
                     desktop.Path("system/applications/link.desktop"));
  EXPECT_EQ(Ids(desktop.Scan()),
            (std::vector<std::string>{"b.desktop=B home", "a.desktop=A system", "kde-c.desktop=C",
                                      "link.desktop=A system"}));
}

TEST(DesktopEntriesTest, ScanOfMissingFoldersIsEmpty) {
  EXPECT_TRUE(ScanDesktopEntries({"", "/nonexistent/morvane"}, "").empty());
}

TEST(DesktopEntriesTest, FindProgramWalksThePath) {
  const CFixtureDesktop desktop;
  const std::string first = desktop.Program("other/tool");
  const std::string second = desktop.Program("tool");
  desktop.Write("third/plain", "text");  // not executable
  const std::string path = ":" + desktop.Path("missing") + "::" + desktop.Path("third") + ":" +
                           desktop.Path("bin") + ":" + desktop.Path("other");
  EXPECT_EQ(FindProgram("tool", path), second);
  EXPECT_EQ(FindProgram("plain", path), std::nullopt);
  EXPECT_EQ(FindProgram(first, ""), first);  // a path is not looked up
  EXPECT_EQ(FindProgram(desktop.Path("third/plain"), path), std::nullopt);
  EXPECT_EQ(FindProgram(desktop.Path("bin"), path), std::nullopt);  // a folder
  EXPECT_EQ(FindProgram("", path), std::nullopt);
}

TEST(DesktopEntriesTest, DefaultApplicationsFromTheFirstListNamingThem) {
  const CFixtureDesktop desktop;
  desktop.Write("config/mimeapps.list", "[Added Associations]\nx-scheme-handler/http=x.desktop\n");
  desktop.Write("home/applications/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/http=b.desktop;a.desktop;\n");
  desktop.Write("system/applications/mimeapps.list",
                "[Default Applications]\nx-scheme-handler/http=c.desktop\n");
  EXPECT_EQ(DefaultApplicationIds(desktop.Environment(), "x-scheme-handler/http"),
            (std::vector<std::string>{"b.desktop", "a.desktop"}));
  EXPECT_TRUE(DefaultApplicationIds(desktop.Environment(), "text/html").empty());
}

// What a first start on a desktop offers.
struct CDefaultsCase {
  const char* name;
  void (*install)(const CFixtureDesktop&);
  // Menu text, program (below the fixture folder), arguments, start folder of each tool.
  std::vector<std::vector<std::string>> tools;
};

void PrintTo(const CDefaultsCase& c, std::ostream* os) { *os << c.name; }

class UserToolDefaultsTest : public testing::TestWithParam<CDefaultsCase> {};

TEST_P(UserToolDefaultsTest, OffersWhatIsInstalled) {
  const CDefaultsCase& c = GetParam();
  const CFixtureDesktop desktop;
  c.install(desktop);
  std::vector<std::vector<std::string>> found;
  for (const COXUserTool& tool : FindDefaultUserTools(desktop.Scan(), desktop.Environment())) {
    EXPECT_EQ(tool.showCommand, COXUserTool::kShowNormal);
    // The telnet client's place differs from run to run.
    std::string arguments = tool.arguments;
    const std::string telnet = desktop.Path("bin/telnet");
    if (const size_t at = arguments.find(telnet); at != std::string::npos) {
      arguments.replace(at, telnet.size(), "TELNET");
    }
    found.push_back({tool.menuText,
                     fs::path(tool.command).lexically_relative(desktop.Path("")).string(),
                     arguments, tool.startFolder});
  }
  EXPECT_EQ(found, c.tools);
}

void Nothing(const CFixtureDesktop&) {}

void ThreeBrowsersAndTelnet(const CFixtureDesktop& d) {
  d.Program("alpha");
  d.Program("beta");
  d.Program("gamma");
  d.Program("telnet");
  d.Program("xterm");
  d.Entry("alpha.desktop",
          "Name=Alpha & Co\nName[ko]=알파 & 코\nExec=alpha %u\nCategories=Network;WebBrowser;\n");
  d.Entry("beta.desktop",
          "Name=Beta\nExec=beta --private \"two words\" %U\nPath=/srv/beta\n"
          "Categories=WebBrowser;\n",
          true);
  d.Entry("gamma.desktop", "Name=Gamma\nExec=gamma\nCategories=WebBrowser;\n", true);
  d.Entry("xterm.desktop", "Name=XTerm\nExec=xterm -ls\nCategories=System;TerminalEmulator;\n",
          true);
}

void DefaultBrowserFirst(const CFixtureDesktop& d) {
  ThreeBrowsersAndTelnet(d);
  d.Write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/http=gamma.desktop\n");
}

void UnusableBrowsers(const CFixtureDesktop& d) {
  d.Program("shown");
  d.Program("hidden");
  d.Program("text");
  d.Program("needs");
  d.Entry("1.desktop", "Name=Missing\nExec=missing\nCategories=WebBrowser;\n");
  d.Entry("2.desktop", "Name=NoDisplay\nExec=hidden\nNoDisplay=true\nCategories=WebBrowser;\n");
  d.Entry("3.desktop", "Name=Lynx\nExec=text\nTerminal=true\nCategories=WebBrowser;\n");
  d.Entry("4.desktop", "Name=TryExec\nExec=needs\nTryExec=absent\nCategories=WebBrowser;\n");
  d.Entry("5.desktop", "Name=Other\nExec=shown\nCategories=Network;\n");
  d.Entry("6.desktop", "Name=Shown\nExec=shown\nCategories=WebBrowser;\n");
}

// Two entries of one program are one kind of browser.
void OneProgramTwice(const CFixtureDesktop& d) {
  const std::string real = d.Program("opt/web/web");
  fs::create_symlink(real, d.Path("bin/web"));
  d.Program("other");
  d.Entry("web.desktop", "Name=Web\nExec=web\nCategories=WebBrowser;\n");
  d.Entry("web-esr.desktop", "Name=Web ESR\nExec=" + real + "\nCategories=WebBrowser;\n");
  d.Entry("x-other.desktop", "Name=Other\nExec=other\nCategories=WebBrowser;\n");
}

void SshOnly(const CFixtureDesktop& d) {
  d.Program("ssh");
  d.Program("konsole");
  d.Entry("konsole.desktop", "Name=Konsole\nExec=konsole\nCategories=TerminalEmulator;\n");
}

void TelnetWithoutTerminal(const CFixtureDesktop& d) { d.Program("telnet"); }

void TerminalWithoutClient(const CFixtureDesktop& d) {
  d.Program("xterm");
  d.Entry("xterm.desktop", "Name=XTerm\nExec=xterm\nCategories=TerminalEmulator;\n");
}

// The terminal the system's alternative leads to wins over the first one.
void AlternativeTerminal(const CFixtureDesktop& d) {
  d.Program("telnet");
  d.Program("aterm");
  const std::string chosen = d.Program("zterm");
  fs::create_symlink(chosen, d.Path("bin/x-terminal-emulator"));
  d.Entry("aterm.desktop", "Name=ATerm\nExec=aterm\nCategories=TerminalEmulator;\n");
  d.Entry("zterm.desktop", "Name=ZTerm\nExec=zterm\nCategories=TerminalEmulator;\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserToolDefaultsTest,
    testing::Values(
        CDefaultsCase{"NothingInstalled", Nothing, {}},
        CDefaultsCase{"TwoBrowsersAndATerminal",
                      ThreeBrowsersAndTelnet,
                      {{"알파 && 코", "bin/alpha", "", ""},
                       {"Beta", "bin/beta", "--private 'two words'", "/srv/beta"},
                       {"XTerm", "bin/xterm", "-ls -e TELNET", ""}}},
        CDefaultsCase{"DefaultBrowserFirst",
                      DefaultBrowserFirst,
                      {{"Gamma", "bin/gamma", "", ""},
                       {"알파 && 코", "bin/alpha", "", ""},
                       {"XTerm", "bin/xterm", "-ls -e TELNET", ""}}},
        CDefaultsCase{
            "UnusableBrowsersSkipped", UnusableBrowsers, {{"Shown", "bin/shown", "", ""}}},
        CDefaultsCase{"OneProgramTwice",
                      OneProgramTwice,
                      {{"Web ESR", "opt/web/web", "", ""}, {"Other", "bin/other", "", ""}}},
        CDefaultsCase{"SshOnlyOpensTheTerminal", SshOnly, {{"Konsole", "bin/konsole", "", ""}}},
        CDefaultsCase{"TelnetWithoutTerminal", TelnetWithoutTerminal, {}},
        CDefaultsCase{"TerminalWithoutClient", TerminalWithoutClient, {}},
        CDefaultsCase{
            "AlternativeTerminal", AlternativeTerminal, {{"ZTerm", "bin/zterm", "-e TELNET", ""}}}),
    [](const testing::TestParamInfo<CDefaultsCase>& p) { return std::string(p.param.name); });

TEST(UserToolDefaultsTest, ProgramIconFollowsLinks) {
  const CFixtureDesktop desktop;
  const std::string real = desktop.Program("opt/web/web");
  fs::create_symlink(real, desktop.Path("bin/web"));
  desktop.Program("plain");
  desktop.Entry("a.desktop", "Name=No icon\nExec=web\n");
  desktop.Entry("b.desktop", "Name=Web\nExec=" + real + " %u\nIcon=web-browser\n");
  const auto entries = desktop.Scan();
  const std::string path = desktop.Environment().path;
  EXPECT_EQ(FindProgramIcon(entries, "web", path), "web-browser");
  EXPECT_EQ(FindProgramIcon(entries, desktop.Path("bin/web"), path), "web-browser");
  EXPECT_EQ(FindProgramIcon(entries, "plain", path), "");
  EXPECT_EQ(FindProgramIcon(entries, "missing", path), "");
}

}  // namespace

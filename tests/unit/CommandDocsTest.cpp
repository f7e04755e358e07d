// The documents made from tool declarations: roff and XML escaping, the manual's sections and
// the bash completion's tables for a small fixture tool, and the template filler.

#include "cli/CommandDocs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A tool with one of each kind of operand and option the command line knows.
CToolDescriptor FixtureTool() {
  CToolDescriptor tool;
  tool.identity = {5001, 32783, "Fixture", "probe", "probes every port"};
  tool.inputs = {
      {.name = "START", .help = "first host", .required = true},
      {.name = "END", .help = "last host"},
      {.name = "SERVER", .cliOption = "server", .help = "server to ask"},
      {.name = "PASSWORD",
       .cliOption = "password",
       .help = "the user's password",
       .fromStdin = true},
      {.name = "RANGE", .derived = true},
  };
  tool.settings = {
      {.name = "NumProbes",
       .kind = ESettingKind::kNumber,
       .control = ESettingControl::kNumberField,
       .controlId = "1",
       .defaultValue = 5,
       .minimum = 1,
       .maximum = 99,
       .valueName = "COUNT",
       .help = "probes to send"},
      {.name = "NSLookup",
       .kind = ESettingKind::kFlag,
       .control = ESettingControl::kCheckBox,
       .controlId = "2",
       .defaultValue = 0,
       .help = "look up names"},
      {.name = "UseTCP",
       .kind = ESettingKind::kFlag,
       .control = ESettingControl::kCheckBox,
       .controlId = "3",
       .defaultValue = 1,
       .help = "a datagram instead",
       .option = "udp",
       .optionClears = true},
      {.name = "Transport",
       .kind = ESettingKind::kChoice,
       .control = ESettingControl::kList,
       .controlId = "4",
       .defaultValue = 1,
       .valueName = "tcp|udp",
       .help = "tcp or udp",
       .parseOption = ParseSocketTypeOption},
      {.name = "PageOnly",
       .kind = ESettingKind::kFlag,
       .control = ESettingControl::kCheckBox,
       .controlId = "5",
       .defaultValue = 0,
       .option = ""},
  };
  return tool;
}

TEST(CommandDocsTest, RoffTextEscapesWhatRoffWouldRead) {
  const struct {
    std::string text;
    std::string roff;
  } cases[] = {
      {"--num-pings", "\\-\\-num\\-pings"},
      {"C:\\path", "C:\\epath"},
      {"say \"hi\"", "say \\(dqhi\\(dq"},
      {".hidden", "\\&.hidden"},             // a request at the start of a line
      {"'quote", "\\&'quote"},               // the other control character
      {"one\n.two", "one\n\\&.two"},         // also after a line break
      {"a.b 'c'", "a.b 'c'"},                // harmless inside a line
      {"핑 검색 0..999", "핑 검색 0..999"},  // UTF-8 and dots stay as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RoffText(c.text), c.roff);
  }
}

TEST(CommandDocsTest, XmlTextEscapesMarkup) {
  EXPECT_EQ(XmlText("a<b> & \"c\" 핑"), "a&lt;b&gt; &amp; &quot;c&quot; 핑");
}

TEST(CommandDocsTest, ValueWordsOnlyFromAListOfLowercaseWords) {
  const struct {
    std::string valueName;
    std::vector<std::string> words;
  } cases[] = {
      {"tcp|udp", {"tcp", "udp"}},
      {"sntp|time-udp|time-tcp", {"sntp", "time-udp", "time-tcp"}},
      {"ipv4|ipv6", {"ipv4", "ipv6"}},
      {"ROW|TYPE", {}},  // placeholders, not words
      {"COUNT", {}},     // a single placeholder
      {"tcp", {}},       // no list
      {"tcp||udp", {}},  // an empty word
      {"tcp|", {}},
      {"tcp|u dp", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.valueName);
    EXPECT_EQ(OptionValueWords(c.valueName), c.words);
  }
}

TEST(CommandDocsTest, ManualSectionHasSynopsisOperandsAndOwnOptions) {
  EXPECT_EQ(ManualToolSection(FixtureTool(), "핑"),
            ".SS probe\n"
            ".B morvane\\-cli probe\n"
            "[\\fIoptions\\fR] \\fISTART\\fR [\\fIEND\\fR]\n"
            ".br\n"
            "Probes every port.\n"
            "The window's tab: 핑.\n"
            ".TP\n.I START\nfirst host\n"
            ".TP\n.I END\nlast host\n"
            ".TP\n.BI \\-\\-server \" SERVER\"\nserver to ask\n"
            ".TP\n.B \\-\\-password\\-stdin\n"
            "read PASSWORD from the first line of standard input: the user's password\n"
            ".TP\n.BI \\-\\-num\\-probes \" COUNT\"\nprobes to send, 1..99 (default 5)\n"
            ".TP\n.B \\-\\-ns\\-lookup\nlook up names\n"
            ".TP\n.B \\-\\-udp\na datagram instead\n"
            ".TP\n.BI \\-\\-transport \" tcp|udp\"\ntcp or udp");
}

TEST(CommandDocsTest, ManualTabEntryNamesTheCaptionAndTheCommand) {
  EXPECT_EQ(ManualTabEntry(FixtureTool(), "핑"),
            ".TP\n.BR \"핑\" \" (morvane\\-cli probe)\"\nProbes every port.");
}

TEST(CommandDocsTest, CompletionKnowsFlagsValuedOptionsAndFixedValues) {
  EXPECT_EQ(CompletionToolCase(FixtureTool()),
            "    'probe')\n"
            "      flags='--password-stdin --ns-lookup --udp --crlf --json --force --help'\n"
            "      valued='--server --num-probes --transport'\n"
            "      ;;");
  EXPECT_EQ(CompletionValueCases(FixtureTool()), "    'probe --transport') words='tcp udp' ;;");
}

TEST(CommandDocsTest, FillTemplateReplacesPlaceholdersAndLeavesOtherAtSigns) {
  const std::map<std::string, std::string> values{{"VERSION", "3.2.1"}, {"A_1", "x"}};
  const struct {
    std::string text;
    std::string filled;
  } cases[] = {
      {"Morvane @VERSION@\n", "Morvane 3.2.1\n"},
      {"@A_1@@VERSION@", "x3.2.1"},
      {"alice@host.example", "alice@host.example"},
      {"@lower@ @ @@ tail@", "@lower@ @ @@ tail@"},
      {"mail@A_1", "mail@A_1"},  // no closing at sign
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string missing;
    EXPECT_EQ(FillTemplate(c.text, values, missing), c.filled);
  }
  std::string missing;
  EXPECT_EQ(FillTemplate("ok @VERSION@ then @NO_SUCH@", values, missing), std::nullopt);
  EXPECT_EQ(missing, "NO_SUCH");
}

}  // namespace

#include "core/HostInput.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostInputTest, NormalizeHostInputSplitsHostAndUser) {
  struct {
    std::string input;
    bool ok;
    std::string host;
    std::string user;
  } const cases[] = {
      {"", false, "", ""},
      {" \t \r\n", false, "", ""},
      {"host.example", true, "host.example", ""},
      {"  host.example \t", true, "host.example", ""},
      {"192.0.2.7", true, "192.0.2.7", ""},
      // Web addresses: the server name, the path as user.
      {"http://www.example.com/path/x.html", true, "www.example.com", "/path/x.html"},
      {" https://www.example.com/a ", true, "www.example.com", "/a"},
      {"ftp://host", true, "host", "/"},
      {"http://host.example/a b", true, "host.example", "/a b"},
      {"http://alice@www.example.com", true, "www.example.com", "/"},
      // A scheme the URL parser does not know is plain text.
      {"xyz://host/path", true, "xyz://host/path", ""},
      {"xyz://alice@host", true, "host", "xyz://alice"},
      // Mail-style forms.
      {"alice@host.example", true, "host.example", "alice"},
      {"  alice@host.example  ", true, "host.example", "alice"},
      {"Alice Doe <alice@host.example>", true, "host.example", "alice"},
      {"[alice@host.example]", true, "host.example", "alice"},
      {"@host.example", true, "host.example", ""},
      {"alice@", true, "", "alice"},
      {"a@b@c", true, "b@c", "a"},                     // the first "@" splits
      {"x<y[alice@host>z]", true, "host", "y[alice"},  // the first bracket of each side counts
      {"finger:alice@host", true, "host", "finger:alice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    std::string text = c.input;
    std::string user = "stale";  // must be replaced, also by an empty user
    EXPECT_EQ(NormalizeHostInput(text, &user), c.ok);
    EXPECT_EQ(text, c.host);
    if (c.ok) {
      EXPECT_EQ(user, c.user);
    }
  }
}

TEST(HostInputTest, NormalizeHostInputWithoutUserOut) {
  std::string mail = "Alice <alice@host.example>";
  EXPECT_TRUE(NormalizeHostInput(mail));
  EXPECT_EQ(mail, "host.example");

  std::string url = "http://www.example.com/x";
  EXPECT_TRUE(NormalizeHostInput(url, nullptr));
  EXPECT_EQ(url, "www.example.com");
}

}  // namespace

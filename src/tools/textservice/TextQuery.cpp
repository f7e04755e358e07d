#include "TextQuery.h"

#include "core/HostInput.h"

namespace {

CQueryParts SplitUserAndHost(std::string_view comboText, std::string_view userText) {
  CQueryParts parts;
  parts.host = std::string(comboText);
  NormalizeHostInput(parts.host, &parts.user);
  if (parts.user.empty()) parts.user = std::string(userText);
  if (parts.user.empty()) {
    const size_t at = comboText.find('@');
    if (at != std::string_view::npos) {
      std::string_view before = comboText.substr(0, at);
      const size_t colon = before.find(':');
      if (colon != std::string_view::npos) before.remove_prefix(colon + 1);
      parts.user = std::string(before);
    }
  }
  return parts;
}

}  // namespace

CQueryParts SplitFingerQuery(std::string_view comboText, std::string_view userText) {
  CQueryParts parts = SplitUserAndHost(comboText, userText);
  parts.query = parts.user;
  if (!parts.host.empty()) parts.query += "@" + parts.host;
  return parts;
}

CQueryParts SplitWhoisQuery(std::string_view domainText, std::string_view userText) {
  CQueryParts parts = SplitUserAndHost(domainText, userText);
  if (!parts.user.empty()) parts.query = parts.user + "@";
  parts.query += parts.host;
  return parts;
}

std::string FormatFingerReport(const CFingerReport& r) {
  return r.caption + "\r\n" + "\r\n" + r.query + "\r\n" + r.hostLabel + " " + r.host + "\r\n" +
         r.userLabel + " " + r.user + "\r\n" + "\r\n" + r.result;
}

std::string FormatWhoisReport(const CWhoisReport& r) {
  return r.caption + "\r\n" + r.query + "\r\n\r\n" + r.hostLabel + " " + r.host + "\r\n" +
         r.userLabel + " " + r.user + "\r\n" + r.serverLabel + " " + r.server + "\r\n" + "\r\n" +
         r.result;
}

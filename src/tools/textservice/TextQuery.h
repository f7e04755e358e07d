#pragma once
// Finger and whois: taking what was typed apart into user, host and the query text that
// enters the history, and the reports of a run.

#include <string>
#include <string_view>

inline constexpr unsigned short kFingerPort = 79;
inline constexpr unsigned short kWhoisPort = 43;

struct CQueryParts {
  std::string user;
  std::string host;
  std::string query;  // the history form
};

// From the host combo's text and the user edit's text: "user@host", "@host", a user alone,
// "Name <user@host>", or a web address. The query is user, then "@host" when there is a host.
CQueryParts SplitFingerQuery(std::string_view comboText, std::string_view userText);

// The same split for whois; the query is "user@" when there is a user, then the domain.
CQueryParts SplitWhoisQuery(std::string_view domainText, std::string_view userText);

// The line a finger or whois client sends for `user` or `query`.
inline std::string QueryLine(std::string_view text) { return std::string(text) + "\r\n"; }

// Host a finger run connects to: "localhost" when none was given.
inline std::string FingerTarget(const std::string& host) {
  return host.empty() ? std::string("localhost") : host;
}

struct CFingerReport {
  std::string caption, query, hostLabel, host, userLabel, user, result;
};
struct CWhoisReport {
  std::string caption, query, hostLabel, host, userLabel, user, serverLabel, server, result;
};

std::string FormatFingerReport(const CFingerReport& report);
std::string FormatWhoisReport(const CWhoisReport& report);

// Offered when a history is empty: public services of each kind.
inline constexpr std::string_view kBuiltInFingerAddresses[] = {
    "oslo@graph.no",  "london@graph.no", "newyork@graph.no",
    "seoul@graph.no", "tokyo@graph.no",  "sydney@graph.no",
};
inline constexpr std::string_view kBuiltInWhoisServers[] = {
    "whois.internic.net",  // generic top-level domains
    "whois.iana.org",      // the root and every top-level domain's registry
    "whois.arin.net",      // network numbers
    "whois.ripe.net",      // Europe
    "whois.apnic.net",     // Asia-Pacific
    "whois.nic.gov",       // US government
    "whois.lacnic.net",    // Latin America (the military registry no longer answers)
};

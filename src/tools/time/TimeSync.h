#pragma once
// Time synchronisation: asks one time server for the time, shows the local clock, the
// server's time and their difference, and on request sets the local clock.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/TimeClient.h"
#include "tools/ToolDefinition.h"

// Read-out names, as the run reports them.
inline constexpr const char* kSystemReadout = "system";          // 1005, the local clock
inline constexpr const char* kServerReadout = "server";          // 1004, the server's time
inline constexpr const char* kDifferenceReadout = "difference";  // 1006
// SNTP's offset and delay: the page shows no such read-out, so only the command line's
// report carries it, after the five lines of the page's.
inline constexpr const char* kSntpReadout = "sntp";

// "%m/%d/%Y %H:%M:%S" of `seconds1970` in local time (the TZ rules of the system).
std::string FormatLocalTime(int64_t seconds1970);

// How long a time server is waited for, unless --timeout says otherwise.
inline constexpr uint32_t kDefaultTimeTimeoutSeconds = 10;

// The local clock minus the server's time in whole seconds (positive when the local clock is
// ahead): half a second added, then truncated toward zero. The local clock is read to the
// millisecond when the server gave milliseconds (SNTP); against whole server seconds (Time
// protocol) it is cut to whole seconds first, so that clocks that agree show no difference.
int64_t DifferenceSeconds(int64_t localMicroseconds, const CServerTime& server);
// "%H:%M:%S", or "%D days %H:%M:%S" from a whole day on; a server ahead of the local clock
// puts "-" before it ("-00:00:05", "-1 days 02:00:00").
std::string FormatDifference(int64_t seconds);
// Green for no difference, red otherwise.
EReadoutColor DifferenceColor(int64_t seconds);
// The command line's line after the report, the offset with the sign of the difference (the
// local clock minus the server's): "SNTP 오프셋(시스템 - 시간 서버): -0.123 ms, 왕복 지연: 0.456
// ms".
std::string FormatOffsetAndDelay(const COffsetDelay& values);

// The page and command line's clock: the run reads it and sets it.
struct CTimeSyncServices {
  ISystemClock* clock = nullptr;
  uint16_t port = 0;  // 0: the protocol's own; tests give a fixture's
};

struct CTimeSyncTool {
  struct Input {
    std::string server;  // host name or dotted quad
  };
  struct Settings {
    uint32_t protocol;  // "Protocol": ETimeProtocol; another value is taken as SNTP
    bool setClock;      // the command line's --set; the page's "설정(&T)" button
    uint32_t timeout;   // "Timeout", s: for the connection and the answer
  };
  using Services = CTimeSyncServices;
  struct SystemServices {
    explicit SystemServices(CStopSignal& /*stop*/) {}
    Services Get() { return {&m_clock, 0}; }
    CSystemClock m_clock;
  };

  // Ok; "대상 서버를 입력해야 합니다" without a server. A refused clock setting fails the run
  // after the read-outs are shown.
  MORVANE_TOOL_MEMBERS
};

const CToolDescriptor& TimeSyncTool();

// Offered when the history is empty: public time servers (SNTP; the national laboratories'
// also answer the Time protocol), in this order.
inline constexpr std::string_view kBuiltInTimeServers[] = {
    "pool.ntp.org",
    "0.pool.ntp.org",
    "1.pool.ntp.org",
    "2.pool.ntp.org",
    "3.pool.ntp.org",
    "asia.pool.ntp.org",
    "europe.pool.ntp.org",
    "north-america.pool.ntp.org",
    "oceania.pool.ntp.org",
    "south-america.pool.ntp.org",
    "africa.pool.ntp.org",
    "kr.pool.ntp.org",
    "jp.pool.ntp.org",
    "cn.pool.ntp.org",
    "tw.pool.ntp.org",
    "hk.pool.ntp.org",
    "sg.pool.ntp.org",
    "in.pool.ntp.org",
    "au.pool.ntp.org",
    "nz.pool.ntp.org",
    "us.pool.ntp.org",
    "ca.pool.ntp.org",
    "br.pool.ntp.org",
    "uk.pool.ntp.org",
    "de.pool.ntp.org",
    "fr.pool.ntp.org",
    "nl.pool.ntp.org",
    "ch.pool.ntp.org",
    "se.pool.ntp.org",
    "ru.pool.ntp.org",
    "za.pool.ntp.org",
    "time.google.com",
    "time1.google.com",
    "time2.google.com",
    "time3.google.com",
    "time4.google.com",
    "time.cloudflare.com",
    "time.apple.com",
    "time.windows.com",
    "time.facebook.com",
    "time1.facebook.com",
    "time2.facebook.com",
    "time3.facebook.com",
    "time4.facebook.com",
    "time5.facebook.com",
    "time.aws.com",
    "ntp.ubuntu.com",
    "time.nist.gov",
    "time-a-g.nist.gov",
    "time-b-g.nist.gov",
    "time-c-g.nist.gov",
    "time-d-g.nist.gov",
    "time-a-wwv.nist.gov",
    "time-b-wwv.nist.gov",
    "time-c-wwv.nist.gov",
    "time-d-wwv.nist.gov",
    "time-a-b.nist.gov",
    "time-b-b.nist.gov",
    "time-c-b.nist.gov",
    "time-d-b.nist.gov",
    "utcnist.colorado.edu",
    "utcnist2.colorado.edu",
    "time.kriss.re.kr",
    "time2.kriss.re.kr",
    "ntp.nict.jp",
    "ptbtime1.ptb.de",
    "ptbtime2.ptb.de",
    "ptbtime3.ptb.de",
    "ntp1.npl.co.uk",
    "ntp2.npl.co.uk",
    "time.nrc.ca",
    "time.chu.nrc.ca",
    "ntp.metas.ch",
    "ntp1.inrim.it",
    "ntp2.inrim.it",
    "sth1.ntp.se",
    "sth2.ntp.se",
    "gbg1.ntp.se",
    "gbg2.ntp.se",
    "mmo1.ntp.se",
    "mmo2.ntp.se",
    "ntp.time.nl",
    "stdtime.gov.hk",
    "time.stdtime.gov.tw",
    "tick.stdtime.gov.tw",
    "tock.stdtime.gov.tw",
    "a.st1.ntp.br",
    "b.st1.ntp.br",
    "c.st1.ntp.br",
    "d.st1.ntp.br",
    "a.ntp.br",
    "b.ntp.br",
};
static_assert(std::size(kBuiltInTimeServers) == 92);

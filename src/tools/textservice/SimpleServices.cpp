#include "SimpleServices.h"

#include <algorithm>

std::string DaytimeText(std::string_view received) {
  // The answer is taken as a text: a NUL ends it.
  std::string text(received.substr(0, std::min(received.find('\0'), received.size())));
  const size_t length = text.size();
  if (length > 0 && text[length - 1] == '\n') text.pop_back();
  // The second-to-last byte counts on the length before the LF went; a one-byte answer has
  // none.
  if (length >= 2 && text[length - 2] == '\r') text.resize(length - 2);
  return text;
}

std::string FormatCharGenTime(uint64_t elapsedMs) {
  std::string millis = std::to_string(elapsedMs % 1000);
  millis.insert(0, 3 - millis.size(), '0');
  return std::to_string(elapsedMs / 1000) + "." + millis + " sec";
}

std::string FormatCharGenTotal(uint64_t bytes) { return std::to_string(bytes) + " Bytes"; }

std::string FormatBitsPerSecond(uint64_t rate) { return std::to_string(rate) + " bps"; }

void CCharGenStats::Add(uint64_t bytes, uint64_t elapsedMs) {
  m_elapsedMs = std::max<uint64_t>(elapsedMs, 1);
  m_total += bytes;
  // total x 1000 overflows 64 bits only past 18 PB.
  m_average = m_total * 1000 / m_elapsedMs;
  m_maximum = std::max(m_maximum, m_average);
  m_minimum = std::min(m_minimum, m_average);
}

std::string FormatQuoteReport(const CQuoteReport& r) {
  return r.caption + "\r\n" + r.hostLabel + " " + r.host + "\r\n\r\n" + r.result + "\r\n";
}

std::string FormatDaytimeReport(const CDaytimeReport& r) {
  return r.caption + "\r\n" + r.hostLabel + " " + r.host + "\r\n" + r.time + "\r\n";
}

std::string FormatCharGenReport(const CCharGenReport& r) {
  return r.caption + "\r\n" + r.hostLabel + " " + r.host + "\r\n" + r.totalLabel + " " + r.total +
         "\r\n" + r.timeLabel + " " + r.time + "\r\n" + r.averageLabel + " " + r.average + "\r\n" +
         r.maximumLabel + " " + r.maximum + "\r\n" + r.minimumLabel + " " + r.minimum + "\r\n\r\n" +
         r.result + "\r\n";
}

const std::string_view kBuiltInDaytimeServers[92] = {
    // NIST Internet Time Service: daytime on TCP and UDP port 13 (RFC 867, ACTS format).
    "time.nist.gov",
    "time-a-g.nist.gov",
    "time-b-g.nist.gov",
    "time-c-g.nist.gov",
    "time-d-g.nist.gov",
    "time-e-g.nist.gov",
    "time-a-wwv.nist.gov",
    "time-b-wwv.nist.gov",
    "time-c-wwv.nist.gov",
    "time-d-wwv.nist.gov",
    "time-e-wwv.nist.gov",
    "time-a-b.nist.gov",
    "time-b-b.nist.gov",
    "time-c-b.nist.gov",
    "time-d-b.nist.gov",
    "time-e-b.nist.gov",
    "utcnist.colorado.edu",
    "utcnist2.colorado.edu",
    "utcnist3.colorado.edu",
    // The same servers by address, for a resolver that cannot reach them by name.
    "129.6.15.28",
    "129.6.15.29",
    "129.6.15.30",
    "129.6.15.27",
    "129.6.15.26",
    "132.163.97.1",
    "132.163.97.2",
    "132.163.97.3",
    "132.163.97.4",
    "132.163.97.6",
    "132.163.96.1",
    "132.163.96.2",
    "132.163.96.3",
    "132.163.96.4",
    "132.163.96.6",
    "128.138.140.44",
    "128.138.141.172",
    // Older names of the service and of servers that took part in it.
    "time-a.nist.gov",
    "time-b.nist.gov",
    "time-c.nist.gov",
    "time-d.nist.gov",
    "time-nw.nist.gov",
    "wwv.nist.gov",
    "time-a.timefreq.bldrdoc.gov",
    "time-b.timefreq.bldrdoc.gov",
    "time-c.timefreq.bldrdoc.gov",
    "nist1-ny.ustiming.org",
    "nist1-nj.ustiming.org",
    "nist1-nj2.ustiming.org",
    "nist1-pa.ustiming.org",
    "nist1-atl.ustiming.org",
    "nist1-chi.ustiming.org",
    "nist1-lv.ustiming.org",
    "nist1-sj.ustiming.org",
    "nist1-la.ustiming.org",
    "nist1.aol-va.symmetricom.com",
    "nist1.aol-ca.symmetricom.com",
    "nist1.symmetricom.com",
    "nist1-macon.macon.ga.us",
    "nist1-lnk.binary.net",
    "nist.time.nosc.us",
    "nist.expertsmi.com",
    "nist.netservicesgroup.com",
    "nisttime.carsoncity.k12.mi.us",
    "ntp-nist.ldsbc.edu",
    "nist-time-server.eoni.com",
    // Other national time services and long-standing public hosts.
    "tick.usno.navy.mil",
    "tock.usno.navy.mil",
    "ntp2.usno.navy.mil",
    "ptbtime1.ptb.de",
    "ptbtime2.ptb.de",
    "ptbtime3.ptb.de",
    "ntp1.npl.co.uk",
    "ntp2.npl.co.uk",
    "time.nrc.ca",
    "time.chu.nrc.ca",
    "ntp.nict.jp",
    "time.kriss.re.kr",
    "time2.kriss.re.kr",
    "ntp.metas.ch",
    "ntp1.inrim.it",
    "ntp2.inrim.it",
    "ntp.time.nl",
    "ntp1.fau.de",
    "ntp2.fau.de",
    "time.fu-berlin.de",
    "ntp1.rrze.uni-erlangen.de",
    "ntps1-0.cs.tu-berlin.de",
    "ntp.ucsd.edu",
    "tick.ucla.edu",
    "clock.isc.org",
    "ntp.cs.mu.oz.au",
    "time.esa.int",
};

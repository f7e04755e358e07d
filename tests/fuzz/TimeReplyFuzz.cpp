// libFuzzer target over the time client's reply parsers: every input is read as an SNTP reply
// and as a Time protocol reply. A reply shorter than its protocol's size must be refused, and
// nothing may be read past the input's end (ASan sees it).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "net/TimeClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const auto sntp = ParseSntpReply(bytes);
  if (sntp.has_value() != (size >= kSntpPacketSize)) std::abort();
  if (sntp) {
    if (sntp->mode != (data[0] & 7) || sntp->stratum != data[1]) std::abort();
    if (FractionToMilliseconds(sntp->transmit.fraction) > 999) std::abort();
    const bool trusted = SntpReplyProblem(*sntp).empty();
    if (trusted && (sntp->stratum == 0 || sntp->stratum >= 16 || sntp->leap == 3)) std::abort();
  }
  const auto time = ParseTimeReply(bytes);
  if (time.has_value() != (size >= kTimeReplySize)) std::abort();
  if (time && Seconds1970(*time) != static_cast<uint32_t>(*time - 2208988800u)) std::abort();
  return 0;
}

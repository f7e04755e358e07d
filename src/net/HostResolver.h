#pragma once
// Name to IPv4 or IPv6 address, in a way a stop can interrupt.

#include <netinet/in.h>

#include <functional>
#include <optional>
#include <string>

class CStopSignal;

// The first IPv4 address of `host` (a dotted quad is taken as it is, without a lookup).
// nullopt when the name does not resolve or the stop came first.
std::optional<in_addr> ResolveHostIPv4(const std::string& host, const CStopSignal* stop);

// The first IPv6 address of the name `host` (AAAA records, or the hosts file); nullopt when
// it has none or the stop came first.
std::optional<in6_addr> ResolveHostIPv6(const std::string& host, const CStopSignal* stop);

// Runs `work`, a blocking call that cannot be interrupted (a platform lookup), on the lookup
// pool and waits for it or for `stop`. True once it has finished, its effects visible to the
// caller; false when the stop came first. A stopped job that has not started yet is dropped;
// one that has started finishes on its pool thread, so `work` must own, or share ownership
// of, all it touches. The pool adds a thread when a job finds none free, up to
// kMaxLookupThreads, so that as many lookups run at once as callers wait for them, and
// stopped lookups cannot pile up threads beyond that. Without `stop`, `work` runs on the
// caller's thread.
bool RunInterruptibly(std::function<void()> work, const CStopSignal* stop);

// Threads of the lookup pool at most (as many as the probes a scan may keep in flight):
// lookups beyond this many wait for a free thread.
inline constexpr int kMaxLookupThreads = 1024;

// Dotted-quad text of an address.
std::string AddressToText(in_addr address);

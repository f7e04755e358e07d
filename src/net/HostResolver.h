#pragma once
// Name to IPv4 address, in a way a stop can interrupt.

#include <netinet/in.h>

#include <functional>
#include <optional>
#include <string>

class CStopSignal;

// The first IPv4 address of `host` (a dotted quad is taken as it is, without a lookup).
// The platform resolver cannot be interrupted, so it runs on a thread of its own and a stop
// abandons it; nullopt when the name does not resolve or the stop came first.
std::optional<in_addr> ResolveHostIPv4(const std::string& host, const CStopSignal* stop);

// Runs `work`, a blocking call that cannot be interrupted (a platform lookup), on a detached
// thread and waits for it or for `stop`. True once it has finished, its effects visible to
// the caller; false when the stop came first: the thread is abandoned and finishes on its
// own, so `work` must own, or share ownership of, all it touches. Without `stop`, `work`
// runs on the caller's thread.
bool RunInterruptibly(const std::function<void()>& work, const CStopSignal* stop);

// Dotted-quad text of an address.
std::string AddressToText(in_addr address);

#include "HostNames.h"

#include <netdb.h>
#include <sys/socket.h>

#include <memory>

#include "HostResolver.h"

std::optional<in_addr> CSystemHostNames::Resolve(const std::string& host, const CStopSignal* stop) {
  return ResolveHostIPv4(host, stop);
}

std::optional<std::string> CSystemHostNames::NameOf(in_addr address, const CStopSignal* stop) {
  auto name = std::make_shared<std::optional<std::string>>();
  const bool finished = RunInterruptibly(
      [name, address] {
        sockaddr_in socketAddress{};
        socketAddress.sin_family = AF_INET;
        socketAddress.sin_addr = address;
        char host[NI_MAXHOST] = {};
        // NI_NAMEREQD: no name is a failure, not the address as text.
        if (getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress,
                        host, sizeof host, nullptr, 0, NI_NAMEREQD) == 0) {
          *name = host;
        }
      },
      stop);
  if (!finished) return std::nullopt;
  return *name;
}

#include "AddressRange.h"

#include <algorithm>

CAddressRange::CAddressRange(uint32_t start, std::optional<uint32_t> end)
    : m_first(std::min(start, end.value_or(start))), m_last(std::max(start, end.value_or(start))) {}

uint64_t CAddressRange::Count() const { return uint64_t{m_last} - m_first + 1; }

#pragma once
// Record data in the master-file form that dig prints: what a user compares with other tools
// and what scripts read from the command line's short output.

#include <optional>
#include <string>

#include "DnsMessage.h"

// The record's data as dig shows it, for every type the codec names; RFC 3597's
// "\# length hex" for any other type. nullopt when the data does not have its type's form (a
// field missing or running past the data, a name that cannot be expanded, bytes left over).
std::optional<std::string> PresentRecordData(const CDnsMessage& message,
                                             const CDnsRecordView& record);

// RFC 3597's generic form of the record's data: "\# 3 0A0B0C", "\# 0" for none.
std::string GenericRecordData(const CDnsMessage& message, const CDnsRecordView& record);

// "AAAA", or "TYPE65280" for a type without a name, as type lists in records show them.
std::string TypeMnemonic(uint32_t type);

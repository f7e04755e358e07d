#pragma once
// The lookup page's text of a DNS response, made from the message codec's readers.

#include <string>

#include "net/dns/DnsMessage.h"

// The record's data as one labelled text; a reader that fails leaves the insertions empty.
std::string FormatDnsRecordData(const CDnsMessage& message, const CDnsRecordView& record);

// The whole response as the lookup page shows it; string 2006 when nothing is held. Line ends
// are the string table's LF, with CR LF after each verbose record's data.
std::string FormatDnsReport(const CDnsMessage& message, bool verbose);

// The answers' data alone, one LF-ended line each, as dig +short prints them; data that does
// not have its type's form in RFC 3597's generic form.
std::string FormatDnsShortAnswer(const CDnsMessage& message);

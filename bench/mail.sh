#!/usr/bin/env bash
# morvane-cli email and blocklist side by side with swaks and dig, inside run-isolated --peers
# --dns (nothing leaves the machine): OpenSMTPD on 127.0.0.5 and on 198.18.25.5, real.mail.test's
# exchanger, for real.mail.test; nsd on 127.0.0.4 with the mail domains and the test copies of
# the four blocklist zones.
#   bench/mail.sh [BUILD_DIR] [COUNT]
# - SMTP dialogue: morvane-cli email --verbose alice@real.mail.test (MX lookup through nsd,
#   then HELO, MAIL FROM, RCPT TO, QUIT) and swaks --quit-after RCPT to the same server
#   (no MX lookup: the server is given; EHLO instead of HELO); both outputs, then the median
#   wall time of COUNT runs of each.
# - blocklist: morvane-cli blocklist 127.0.0.2 (the four lists in turn, through the platform
#   resolver) against four dig +short lookups of the same names, one after the other; both
#   outputs, then the median wall time of COUNT runs of each.
# Whole processes are timed, start-up included, as a user sees them. OpenSMTPD runs only
# when run-isolated is started as root.
set -euo pipefail
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cd "$(dirname "$0")/.."
bench_enter_isolated "--peers --dns" "swaks dig" 20 "$@"

cli=$1
count=$2
if [ -z "${MORVANE_SMTP_ADDR:-}" ]; then
  echo "bench/mail.sh: no OpenSMTPD (run-isolated starts it only as root)" >&2
  exit 1
fi
smtp=$MORVANE_SMTP_ADDR
dns=$MORVANE_DNS_SERVER
# The zones of src/tools/dns/Blocklist.cpp, in its row order.
zones=(sbl.spamhaus.org psbl.surriel.com bl.spamcop.net dnsbl-1.uceprotect.net)

indent() { sed 's/^/    /'; }

cli_email() { "$cli" email --verbose alice@real.mail.test; }
swaks_rcpt() {
  swaks --server "$smtp" --to alice@real.mail.test --from alice@real.mail.test --quit-after RCPT
}
cli_blocklist() { "$cli" blocklist 127.0.0.2; }
dig_blocklist() {
  local zone
  for zone in "${zones[@]}"; do dig +short "@$dns" "2.0.0.127.$zone" A; done
}

echo "== SMTP dialogue with OpenSMTPD on $smtp: alice@real.mail.test"
echo "  morvane-cli email --verbose:"
cli_email 2>&1 | indent || true
echo "  swaks --quit-after RCPT:"
swaks_rcpt 2>&1 | indent || true
cli_us=$(time_runs --us --warm-up "$count" cli_email)
swaks_us=$(time_runs --us --warm-up "$count" swaks_rcpt)
echo "-- median wall time of $count runs"
echo "morvane-cli email --verbose: $cli_us us"
echo "swaks --quit-after RCPT:     $swaks_us us"
echo "ratio morvane-cli/swaks:     $(ratio "$cli_us" "$swaks_us")"

echo
echo "== blocklist: 127.0.0.2 on ${zones[*]} (nsd on $dns)"
echo "  morvane-cli blocklist:"
cli_blocklist 2>&1 | indent || true
echo "  dig +short, one zone after the other:"
dig_blocklist 2>&1 | indent || true
cli_us=$(time_runs --us --warm-up "$count" cli_blocklist)
dig_us=$(time_runs --us --warm-up "$count" dig_blocklist)
echo "-- median wall time of $count runs"
echo "morvane-cli blocklist (4 lists): $cli_us us"
echo "4 x dig +short:                  $dig_us us"
echo "ratio morvane-cli/dig:           $(ratio "$cli_us" "$dig_us")"

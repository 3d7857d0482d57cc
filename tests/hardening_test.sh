#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The optimised program is built with the distribution's hardening: a position-independent
# executable, full RELRO, stack protector and _FORTIFY_SOURCE.
#   hardening_test.sh PROGRAM COMPILE_COMMANDS_JSON SOURCE...
set -euo pipefail
program=$1 commands=$2
shift 2
sources=("$@")
[ ${#sources[@]} -gt 0 ] || { echo "hardening_test.sh: no sources named" >&2; exit 2; }
fail() { echo "$program: $1"; exit 1; }

readelf -h "$program" | grep -q 'Type:.*DYN' || fail "not a position-independent executable"
readelf -d "$program" | grep -q 'FLAGS_1.*PIE' || fail "no PIE flag"
readelf -l "$program" | grep -q 'GNU_RELRO' || fail "no RELRO segment"
readelf -d "$program" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "RELRO is partial: no BIND_NOW"
# A canary shows only in functions that need one, so the stack protector is read from the
# compiler flags GCC records in each compilation unit's debug information.
units=$(readelf --debug-dump=info "$program" 2>/dev/null | grep -c 'DW_AT_producer.*GNU C++' || true)
protected=$(readelf --debug-dump=info "$program" 2>/dev/null | grep -c 'DW_AT_producer.*-fstack-protector-strong' || true)
[ "$units" -ge ${#sources[@]} ] || fail "no GCC debug information to read the flags from"
[ "$protected" -eq "$units" ] || fail "stack protector in $protected of $units units"
# _FORTIFY_SOURCE shows in a binary only where it calls a checked libc function, and this one
# calls none (its output goes through iostreams), so the flag is read from the compile commands
# of each source (main.cpp is compiled twice: for glut-events and for glut-events-calls).
for source in "${sources[@]}"; do
    compilations=$(grep -F -- "-c $source\"," "$commands" || true)
    [ -n "$compilations" ] || fail "no compile command for $source"
    total=$(wc -l <<<"$compilations")
    count=$(grep -c -- '-D_FORTIFY_SOURCE=2' <<<"$compilations" || true)
    [ "$count" -eq "$total" ] ||
        fail "_FORTIFY_SOURCE=2 is on $count of the $total compilations of $source"
done
echo "PIE, full RELRO, stack protector, _FORTIFY_SOURCE=2: all there"

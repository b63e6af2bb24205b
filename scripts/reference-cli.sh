#!/usr/bin/env bash
# Runs the batch command (the first argument) for the reference model's
# tester with the rest of the arguments, its report's LF line ends written as
# the CR LF the model writes. The tester compares reports with CR LF read as
# LF, which would also take a CR that ends a line's own text (an identifier
# that keeps a lone CR of its record) for part of a line end: compared in
# the model's form, the report is compared byte for byte.
set -uo pipefail
program="$1"
shift
"$program" "$@" | python3 -c 'import sys; sys.stdout.buffer.write(sys.stdin.buffer.read().replace(b"\n", b"\r\n"))'

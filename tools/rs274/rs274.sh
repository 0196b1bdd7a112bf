#!/usr/bin/env bash
# Runs the standalone G-code interpreter that tools/install-deps.sh unpacked beside this script:
# rs274.sh PROGRAM [TOOL_TABLE] prints the canonical machining calls the interpreter makes of the
# program, with the sample tool table or the one given.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export LD_LIBRARY_PATH="$here/pkg/usr/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
# The interpreter keeps the tool table it loaded in a file under $HOME, one name for every run: runs
# side by side (the tests run in parallel) would read each other's tables. Each run gets a home of
# its own.
home="$(mktemp -d "${TMPDIR:-/tmp}/rs274-home.XXXXXX")"
trap 'rm -rf "$home"' EXIT
HOME="$home" "$here/pkg/usr/bin/rs274" -g \
  -t "${2:-$here/pkg/usr/share/doc/linuxcnc/examples/sample-configs/common/tool.tbl}" "$1" < /dev/null

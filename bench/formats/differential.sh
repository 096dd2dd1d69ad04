#!/usr/bin/env bash
# Differential run of number-format rendering against Debian's spreadsheet
# program (a black box: TEXT() results read back from a headless conversion).
# Not part of CI. Prints the agreement rate; the disagreements go to
# build/format-differential/disagreements.tsv.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"
bash bench/formats/install_calc.sh
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_TESTS=OFF -DVEK_BENCH=ON >/dev/null
cmake --build build/release -j "${VEK_JOBS:-4}" --target vek_tool_render_cases
python3 bench/formats/differential.py build/release/bench/vek_tool_render_cases build/format-differential

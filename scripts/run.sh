#!/usr/bin/env bash
# Installs what is needed, builds the programs and their program folder (the
# tests are built by the test command), and starts the main program from there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh programs
exec build/program/DVKolmDB "$@"

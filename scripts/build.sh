#!/usr/bin/env bash
# Configures and builds into build/; the program folder is build/program.
# Without arguments everything is built (programs, tools and tests); with
# arguments only those targets (the run command asks for "programs").
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
    cmake --build build --target "$@"
else
    cmake --build build
fi

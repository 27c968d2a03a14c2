#!/usr/bin/env bash
# Formats every C++ source of ours in place.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files --cached --others --exclude-standard '*.cpp' '*.h' '*.hpp' | xargs -r clang-format -i

#!/usr/bin/env bash
# Installs what the build needs, builds the demo and runs it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/.ci/deps" --demo
cmake -S "$root" -B "$root/build-demo" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRENNICK_TESTS=OFF
cmake --build "$root/build-demo" --target brennick_demo
exec "$root/build-demo/examples/brennick_demo" "$@"

#!/usr/bin/env bash
# Regenerates the shipped level database from its seeded generator (game/tower/LevelGenerator).
# Run it after changing the generator; LevelGeneratorTest fails until the file is regenerated.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ls_setup
cmake --preset release >/dev/null
cmake --build --preset release -j "$(ls_jobs)" --target levelgen >/dev/null
build/release/app/levelgen --out resources/content/levels/LevelDatabase.json "$@"

#!/usr/bin/env bash
# Regenerates the shipped skin content from its seeded generator (game/meta/SkinContent): the
# built-in skin list, the skins' "Customization" rows of the built-in flight and the skins' names in
# the built-in and the downloadable localization tables. Run it after changing the generator;
# SkinContentTest fails until the files are regenerated. New model keys also go into
# resources/content/catalogue.json (skingen --catalogue prints their entries).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
ls_setup
cmake --preset release >/dev/null
cmake --build --preset release -j "$(ls_jobs)" --target skingen >/dev/null
build/release/app/skingen --list resources/content/skins/ProgressionList.json --flight resources/flight.txt \
  --localization resources/Localization.txt --localization resources/content/localization.txt "$@"

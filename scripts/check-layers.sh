#!/usr/bin/env bash
# Keeps module links one way: fails when a module includes a module above it, when two modules
# include each other, or when mantle and framework (peers kept apart) include one another.
#   engine  <-  mantle / framework  <-  online, ads, analytics, plugins  <-  game  <-  app
# Usage: scripts/check-layers.sh [root]   (default: the repository)
#        scripts/check-layers.sh --self-test
set -euo pipefail

declare -A tier=([engine]=0 [mantle]=1 [framework]=1 [online]=2 [ads]=2 [analytics]=2 [plugins]=2 [game]=3 [app]=4)
apart=("mantle framework")

check() {
  local root=$1 status=0
  declare -A first=()  # "from to" -> the first place it happens
  local module
  for module in "${!tier[@]}"; do
    [ -d "$root/$module" ] || continue
    local place target
    while IFS=$'\t' read -r place target; do
      [ "$target" = "$module" ] && continue
      [ -n "${tier[$target]+set}" ] || continue
      if (( ${tier[$target]} > ${tier[$module]} )); then
        echo "$place: $module includes $target, which stands above it" >&2
        status=1
      fi
      [ -n "${first["$module $target"]+set}" ] || first["$module $target"]=$place
    done < <(cd "$root" && grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
                 '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][a-z]+/' "$module" |
               sed -E 's/^([^:]+:[0-9]+):.*include[[:space:]]*[<"]([a-z]+)\/.*/\1\t\2/')
  done
  local key a b
  for key in "${!first[@]}"; do
    read -r a b <<<"$key"
    if (( ${tier[$a]} == ${tier[$b]} )) && [ -n "${first["$b $a"]+set}" ] && [[ "$a" < "$b" ]]; then
      echo "${first[$key]}: $a and $b include each other (first back: ${first["$b $a"]})" >&2
      status=1
    fi
  done
  local pair
  for pair in "${apart[@]}"; do
    read -r a b <<<"$pair"
    for key in "$a $b" "$b $a"; do
      [ -n "${first[$key]+set}" ] && { echo "${first[$key]}: ${key% *} includes ${key#* }; they are peers kept apart" >&2; status=1; }
    done
  done
  return $status
}

self_test() {
  local dir
  dir=$(mktemp -d)
  trap 'rm -rf "$dir"' RETURN
  mkdir -p "$dir/engine/core" "$dir/framework/core" "$dir/online/logs" "$dir/ads/framework" "$dir/mantle/Static" \
           "$dir/plugins/startup" "$dir/game/core" "$dir/app/play"
  printf '#include "engine/core/A.h"\n' >"$dir/framework/core/Ok.cpp"
  printf '#include "framework/core/B.h"\n#include <vector>\n' >"$dir/online/logs/Ok.cpp"
  printf '#include "online/logs/C.h"\n#include "ads/framework/D.h"\n' >"$dir/plugins/startup/Ok.cpp"
  printf '#include "plugins/startup/E.h"\n#include "mantle/Static/F.h"\n' >"$dir/game/core/Ok.cpp"
  printf '#include "game/core/G.h"\n' >"$dir/app/play/Ok.cpp"
  check "$dir" 2>/dev/null || { echo "self-test: a clean tree was refused" >&2; return 1; }
  local name text file
  for name in upward cycle apart service-to-game game-to-app; do
    case $name in
      upward) file=framework/core/Bad.cpp text='#include "online/logs/C.h"' ;;
      service-to-game) file=plugins/startup/Bad.cpp text='#include "game/core/G.h"' ;;
      game-to-app) file=game/core/Bad.h text='#include "app/play/H.h"' ;;
      cycle) file=ads/framework/Bad.cpp text='#  include "online/logs/C.h"' ;;
      apart) file=mantle/Static/Bad.h text='#include <framework/core/B.h>' ;;
    esac
    [ $name = cycle ] && printf '#include "ads/framework/D.h"\n' >"$dir/online/logs/Back.cpp"
    printf '%s\n' "$text" >"$dir/$file"
    if check "$dir" 2>/dev/null; then
      echo "self-test: the $name include was not caught" >&2
      return 1
    fi
    rm -f "$dir/$file" "$dir/online/logs/Back.cpp"
  done
  echo "self-test passed"
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
else
  check "${1:-$(cd "$(dirname "$0")/.." && pwd)}" && echo "module layering holds"
fi

#!/usr/bin/env bash
# Keeps module links one way: fails when a module includes a module above it, when two modules
# include each other, or when mantle and framework (peers kept apart) include one another.
#   engine  <-  mantle / framework  <-  online, ads, analytics, plugins  <-  game  <-  app
# Inside game/ its folders are tiers too, each including only itself and those to its left:
#   core  <-  template  <-  widgets  <-  meta  <-  tower  <-  screens  <-  scenes
# The upward includes that remain are listed by file pair in scripts/game-upward-includes.txt;
# the list may only shrink: an entry that no longer happens fails the check as well.
# Usage: scripts/check-layers.sh [root]   (default: the repository)
#        scripts/check-layers.sh --self-test
set -euo pipefail

declare -A tier=([engine]=0 [mantle]=1 [framework]=1 [online]=2 [ads]=2 [analytics]=2 [plugins]=2 [game]=3 [app]=4)
apart=("mantle framework")
game_tiers=(core template widgets meta tower screens scenes)
game_allowed=scripts/game-upward-includes.txt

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

check_game() {
  local root=$1 status=0
  [ -d "$root/game" ] || return 0
  declare -A rank=() allowed=() seen=()
  local i line
  for i in "${!game_tiers[@]}"; do rank[${game_tiers[$i]}]=$i; done
  if [ -f "$root/$game_allowed" ]; then
    while IFS= read -r line; do
      [[ -z $line || $line == \#* ]] && continue
      allowed["$line"]=1
    done <"$root/$game_allowed"
  fi
  local entry
  for entry in "$root"/game/*; do
    entry=${entry##*/}
    [ -n "${rank[$entry]+set}" ] || { echo "game/$entry: not in a tier of game/ (scripts/check-layers.sh)" >&2; status=1; }
  done
  local place target file from to key
  while IFS=$'\t' read -r place target; do
    file=${place%%:*}
    from=${file#game/}; from=${from%%/*}
    to=${target#game/}; to=${to%%/*}
    [ -n "${rank[$from]+set}" ] && [ -n "${rank[$to]+set}" ] || continue
    (( ${rank[$to]} > ${rank[$from]} )) || continue
    key="$file $target"
    if [ -n "${allowed[$key]+set}" ]; then
      seen[$key]=1
    else
      echo "$place: game/$from includes $target, which stands above it" >&2
      status=1
    fi
  done < <(cd "$root" && grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.inl' \
               '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]game/[A-Za-z]+/' game |
             sed -E 's/^([^:]+:[0-9]+):.*include[[:space:]]*[<"](game\/[^">]+)[">].*/\1\t\2/')
  for key in "${!allowed[@]}"; do
    [ -n "${seen[$key]+set}" ] ||
      { echo "$game_allowed: \"$key\" no longer includes upward; take it off the list" >&2; status=1; }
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
  local folder
  for folder in template widgets meta tower screens scenes; do mkdir -p "$dir/game/$folder"; done
  printf '#include "game/core/G.h"\n' >"$dir/game/template/Ok.cpp"
  printf '#include "game/template/Ok.h"\n#include "game/core/G.h"\n' >"$dir/game/widgets/Ok.cpp"
  printf '#include "game/widgets/Ok.h"\n' >"$dir/game/meta/Ok.cpp"
  printf '#include "game/meta/Ok.h"\n#include "game/screens/Ok.h"\n' >"$dir/game/tower/Ok.cpp"
  printf '#include "game/tower/Ok.h"\n' >"$dir/game/screens/Ok.h"
  printf '#include "game/screens/Ok.h"\n#include "game/widgets/Ok.h"\n' >"$dir/game/scenes/Ok.cpp"
  mkdir -p "$dir/scripts"
  printf '# listed upward includes\ngame/tower/Ok.cpp game/screens/Ok.h\n' >"$dir/$game_allowed"
  clean() { check "$dir" 2>/dev/null && check_game "$dir" 2>/dev/null; }
  clean || { echo "self-test: a clean tree was refused" >&2; return 1; }
  local name text file
  for name in upward cycle apart service-to-game game-to-app game-upward game-unlisted-pair game-stale-entry \
              game-folder; do
    case $name in
      game-upward) file=game/widgets/Bad.cpp text='#include "game/meta/Ok.h"' ;;
      game-unlisted-pair) file=game/tower/Bad.cpp text='#include "game/scenes/Ok.h"' ;;
      game-folder) file=game/extra/Bad.cpp text='#include "game/core/G.h"' ;;
      game-stale-entry) file=game/scenes/Bad.cpp text='#include "game/core/G.h"'
        printf 'game/meta/Ok.cpp game/tower/Ok.h\n' >>"$dir/$game_allowed" ;;
      upward) file=framework/core/Bad.cpp text='#include "online/logs/C.h"' ;;
      service-to-game) file=plugins/startup/Bad.cpp text='#include "game/core/G.h"' ;;
      game-to-app) file=game/core/Bad.h text='#include "app/play/H.h"' ;;
      cycle) file=ads/framework/Bad.cpp text='#  include "online/logs/C.h"' ;;
      apart) file=mantle/Static/Bad.h text='#include <framework/core/B.h>' ;;
    esac
    [ $name = cycle ] && printf '#include "ads/framework/D.h"\n' >"$dir/online/logs/Back.cpp"
    mkdir -p "$(dirname "$dir/$file")"
    printf '%s\n' "$text" >"$dir/$file"
    if clean; then
      echo "self-test: the $name include was not caught" >&2
      return 1
    fi
    rm -f "$dir/$file" "$dir/online/logs/Back.cpp"
    rmdir "$dir/game/extra" 2>/dev/null || true
    [ $name = game-stale-entry ] && sed -i '$d' "$dir/$game_allowed"
    clean || { echo "self-test: the tree stayed refused after the $name case" >&2; return 1; }
  done
  echo "self-test passed"
}

if [ "${1:-}" = "--self-test" ]; then
  self_test
else
  root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
  status=0
  check "$root" || status=1
  check_game "$root" || status=1
  (( status == 0 )) && echo "module layering holds"
  exit $status
fi

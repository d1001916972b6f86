#!/usr/bin/env bash
# The rooms of src/ from the bottom up, ranked in cmake/rooms.txt (the map the build reads too). A file may
# include its own room and the rooms below it, never one beside or above it, so that every arrow in the
# house runs down. (The libraries follow the same order, so a call that runs back up is also a link error;
# this check catches an include that only uses a header.)
set -euo pipefail
top="$(cd "$(dirname "$0")/../.." && pwd)"
src="$top/src"

declare -A rank=()
while read -r folder room_rank _; do
  [[ -z "$folder" || "$folder" == \#* ]] && continue
  rank[$folder]=$room_rank
done < "$top/cmake/rooms.txt"
(( ${#rank[@]} > 0 )) || { echo "rooms: cmake/rooms.txt names no room"; exit 1; }

room_of() {  # the room of a path under src/ (a host's own folder, or the folder itself)
  local dir="${1%/*}"
  [[ -n "${rank[$dir]+x}" ]] && { echo "$dir"; return; }
  echo "${dir%%/*}"
}

bad=0
checked=0
while IFS= read -r file; do
  rel="${file#"$src"/}"
  from="$(room_of "$rel")"
  if [[ -z "${rank[$from]+x}" ]]; then
    echo "rooms: $rel is in a folder the room map does not name ($from)"
    bad=1
    continue
  fi
  while IFS= read -r inc; do
    to="$(room_of "$inc")"
    [[ "$to" == "$from" ]] && continue
    checked=$((checked + 1))
    if [[ -z "${rank[$to]+x}" ]]; then
      echo "rooms: $rel includes $inc, which is not in src/"
      bad=1
    elif (( rank[$to] >= rank[$from] )); then
      echo "rooms: $rel ($from) includes $inc ($to): the arrow runs up or sideways"
      bad=1
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)

(( checked > 0 )) || { echo "rooms: no include between rooms was found: is src/ where it should be?"; exit 1; }
if (( bad )); then exit 1; fi
echo "rooms: $checked includes between rooms, every one running down"

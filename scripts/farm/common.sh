# shellcheck shell=bash disable=SC2154
# Shared by the farm scripts (sourced): the options, the frame count of the
# run and the chunk list. Every path is made absolute, so that no name can be
# taken for an option, and is only ever passed as one quoted argument.

farm_usage() {
  cat >&2 <<USAGE
usage: $0 [options] DEMO_DIR OUT.mp4
  --chunk N     frames per chunk (default 600)
  --fps N       frames per second of the recording (default 30)
  --size WxH    frame size (default 1024x768)
  --crf N       video quality 0-51, lower is better (default 20)
  --pyre PATH   the player (default: pyre next to this checkout's build/)
$1
Chunks go to OUT.chunks/ beside OUT (a shared folder on a cluster).
USAGE
  exit 2
}

farm_parse() { # extra options handled by the caller's farm_option
  chunk=600 fps=30 size=1024x768 crf=20 pyre=""
  positional=()
  while (($#)); do
    case $1 in
      --chunk) chunk=${2:?}; shift 2 ;;
      --fps) fps=${2:?}; shift 2 ;;
      --size) size=${2:?}; shift 2 ;;
      --crf) crf=${2:?}; shift 2 ;;
      --pyre) pyre=${2:?}; shift 2 ;;
      --help | -h) farm_usage "$farm_extra_usage" ;;
      --) shift; positional+=("$@"); break ;;
      -*) if declare -F farm_option >/dev/null && farm_option "$@"; then shift "$farm_shift"
          else echo "$0: unknown option $1" >&2; farm_usage "$farm_extra_usage"; fi ;;
      *) positional+=("$1"); shift ;;
    esac
  done
  ((${#positional[@]} == 2)) || farm_usage "$farm_extra_usage"
  [[ $chunk =~ ^[1-9][0-9]*$ ]] || { echo "$0: --chunk wants a positive number" >&2; exit 2; }
  [[ $fps =~ ^[0-9]+([.][0-9]+)?$ ]] || { echo "$0: --fps wants a number" >&2; exit 2; }
  [[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "$0: --size wants WxH" >&2; exit 2; }
  [[ $crf =~ ^[0-9]+$ ]] || { echo "$0: --crf wants a number" >&2; exit 2; }
  demo=$(realpath -e -- "${positional[0]}") || { echo "$0: no demo folder ${positional[0]}" >&2; exit 2; }
  [[ -d $demo ]] || { echo "$0: $demo is not a folder" >&2; exit 2; }
  out=$(realpath -m -- "${positional[1]}")
  [[ $out == *.mp4 ]] || { echo "$0: the output must be an .mp4 file" >&2; exit 2; }
  chunks="$out.chunks"
  if [[ -z $pyre ]]; then
    pyre="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/pyre"
  fi
  pyre=$(realpath -e -- "$pyre") || { echo "$0: no player at $pyre" >&2; exit 2; }
  render_options=(--headless --size "$size" --fps "$fps" --crf "$crf")
  return 0
}

# The frames of the whole run, from the player itself.
farm_count() {
  local n
  n=$("$pyre" -C "$demo" "${render_options[@]}" --count-frames) || return 1
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "$0: the player counted no frames ($n)" >&2; return 1; }
  echo "$n"
}

# The name of the chunk that starts at frame $1.
farm_chunk_name() { printf '%s/chunk-%09d.mp4' "$chunks" "$1"; }

# The cores this process may use, one number each, into the array `cpus`
# (empty where taskset is missing).
farm_cpus() {
  cpus=()
  command -v taskset >/dev/null || return 0
  local ranges range c
  IFS=, read -ra ranges <<<"$(taskset -cp $$ | sed 's/.*: *//')"
  for range in "${ranges[@]}"; do
    if [[ $range == *-* ]]; then
      for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cpus+=("$c"); done
    else
      cpus+=("$range")
    fi
  done
}

# Splits frames 0..TOTAL-1 into ranges of CHUNK frames (the last one
# shorter) and prints "FIRST END" lines, the last (which replays the most)
# first. Given the cost file of an earlier run of the same frames (COSTS:
# "frames TOTAL", then "FIRST END SECONDS" a chunk), as many ranges hold
# about equal cost instead, the most costly first: a frame costs its chunk's
# seconds shared out evenly, a frame no chunk covered the mean. A cost file
# that does not fit is not used; a chunk that overlaps an earlier one (the
# files are sorted) is skipped, so the work stays within the frames.
farm_split() { # TOTAL CHUNK [COSTS]
  local costs=${3:-/dev/null}
  [[ -f $costs && -r $costs ]] || costs=/dev/null
  awk -v total="$1" -v size="$2" '
    NR == 1 { ok = ($1 == "frames" && $2 == total && NF == 2); next }
    ok && NF == 3 && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ && $3 ~ /^[0-9]+([.][0-9]+)?$/ &&
      $1 + 0 < $2 + 0 && $2 + 0 <= total && $3 + 0 > 0 {
      if ($1 + 0 < last) next
      n++; a[n] = $1 + 0; b[n] = $2 + 0; t[n] = $3 + 0; last = b[n]; next
    }
    { ok = 0 }
    END {
      parts = int((total + size - 1) / size)
      if (!ok || n == 0) {
        for (first = int((total - 1) / size) * size; first >= 0; first -= size)
          printf "%d %d\n", first, (first + size < total ? first + size : total)
        exit
      }
      for (f = 0; f < total; f++) c[f] = -1
      for (i = 1; i <= n; i++)
        for (f = a[i]; f < b[i]; f++) c[f] = t[i] / (b[i] - a[i])
      known = 0; sum = 0
      for (f = 0; f < total; f++) if (c[f] >= 0) { known++; sum += c[f] }
      mean = sum / known
      for (f = 0; f < total; f++) if (c[f] < 0) { c[f] = mean; sum += mean }
      # Cut where the running cost passes each k/PARTS of the whole, every
      # range keeping at least one frame.
      first = 0; acc = 0; k = 1; m = 0
      for (f = 0; f < total && k < parts; f++) {
        acc += c[f]
        if (acc >= sum * k / parts - c[f] / 2 && total - (f + 1) >= parts - k) {
          m++; s[m] = first; e[m] = f + 1; w[m] = cost(first, f + 1); first = f + 1; k++
        }
      }
      m++; s[m] = first; e[m] = total; w[m] = cost(first, total)
      # Most costly first, of equal ones the later (it replays more); a few
      # dozen ranges: a simple selection.
      for (i = 1; i <= m; i++) {
        best = 0
        for (j = 1; j <= m; j++) if (!done[j] && (best == 0 || w[j] >= w[best])) best = j
        done[best] = 1
        printf "%d %d\n", s[best], e[best]
      }
    }
    function cost(x, y,   f, v) { v = 0; for (f = x; f < y; f++) v += c[f]; return v }
  ' "$costs"
}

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

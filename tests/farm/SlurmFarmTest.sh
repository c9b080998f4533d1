#!/usr/bin/env bash
# The render farm on a real single-node Slurm cluster: writes a minimal
# configuration and a munge key into a temporary folder, starts munged,
# slurmctld and slurmd as the current user, renders the sample (at 2 frames a
# second and a small size) in 4 chunks plus the join through
# scripts/farm/slurm-render.sh and one PNG range as its own job, and checks
# the joined video against a whole local recording (frame count, duration,
# sound, pictures within the coder's error) and the PNG range against a whole
# local run, byte for byte; one chunk fails once and must be requeued. The
# cluster is stopped and the folder removed whatever happens. Exits 77
# (skipped) where Slurm or munge is missing or cannot be started.
# Usage: tests/farm/SlurmFarmTest.sh PYRE TEST_SHELL_BINARY
set -uo pipefail
pyre=$(realpath -e -- "${1:?player}") || exit 1
checker=$(realpath -e -- "${2:?test_shell binary}") || exit 1
root=$(cd "$(dirname "$0")/../.." && pwd)
export SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1

skip() { echo "SKIPPED: $*" >&2; exit 77; }
for tool in munged slurmctld slurmd sbatch squeue scontrol sinfo; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] ||
    skip "$tool is not installed (Debian: slurmctld slurmd slurm-client munge)"
done
export PATH="$PATH:/usr/sbin"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/pyre-slurm.XXXXXX") || exit 1
chmod 700 "$tmp"
jobs_started=()
stop_cluster() {
  local pidfile pid
  # Our own jobs first, by id, so that no step outlives the cluster.
  if ((${#jobs_started[@]})) && [[ -s $tmp/slurmctld.pid ]]; then
    scancel "${jobs_started[@]}" 2>/dev/null
    sleep 1
  fi
  for pidfile in "$tmp/slurmd.pid" "$tmp/slurmctld.pid" "$tmp/munged.pid"; do
    [[ -s $pidfile ]] || continue
    pid=$(<"$pidfile")
    [[ $pid =~ ^[0-9]+$ ]] || continue
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  rm -rf -- "$tmp"
}
trap stop_cluster EXIT
trap 'exit 1' INT TERM

user=$(id -un)
host=$(hostname -s)
port=$((20000 + RANDOM % 20000))
mkdir -p "$tmp/state" "$tmp/spool" "$tmp/munge"
chmod 700 "$tmp/munge"

# munge: a fresh key; its socket and files in our folder.
head -c 1024 /dev/urandom >"$tmp/munge/munge.key"
chmod 400 "$tmp/munge/munge.key"
force=()
(($(id -u) == 0)) && force=(--force)
munged "${force[@]}" --key-file="$tmp/munge/munge.key" --socket="$tmp/munge/munge.sock" \
  --pid-file="$tmp/munged.pid" --log-file="$tmp/munged.log" --seed-file="$tmp/munge/seed" ||
  skip "munged does not start: $(tail -3 "$tmp/munged.log" 2>/dev/null)"

cpus=$(nproc)
cat >"$tmp/slurm.conf" <<CONF
ClusterName=pyretest
SlurmctldHost=$host
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
CredType=cred/munge
# A requeued job waits the credential lifetime before it runs again.
AuthInfo=socket=$tmp/munge/munge.sock,cred_expire=10
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
JobRequeue=1
MinJobAge=600
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP OverSubscribe=YES
CONF
export SLURM_CONF="$tmp/slurm.conf"
slurmctld -i -f "$SLURM_CONF" || skip "slurmctld does not start: $(tail -3 "$tmp/slurmctld.log")"
slurmd -f "$SLURM_CONF" || skip "slurmd does not start: $(tail -3 "$tmp/slurmd.log")"
up=""
for _ in $(seq 60); do
  state=$(sinfo -h -n "$host" -o %T 2>/dev/null)
  if [[ $state == idle* ]]; then up=yes; break; fi
  sleep 0.5
done
[[ -n $up ]] || skip "the node does not come up (state '${state:-none}'): $(tail -3 "$tmp/slurmd.log")"

fail() {
  echo "FAILED: $*" >&2
  for log in "$tmp"/out/demo.mp4.chunks/*.log "$tmp/png.log"; do
    [[ -f $log ]] && { echo "--- $log" >&2; tail -5 "$log" >&2; }
  done
  exit 1
}

# The sample, in a folder whose name a shell would misread.
demo="$tmp/the demo; \$(touch \"$tmp/pwned\")"
mkdir -p "$demo" "$tmp/out"
cp "$root"/samples/demo/* "$demo"/
fps=2 size=96x72
total=$("$pyre" -C "$demo" --headless --size "$size" --fps "$fps" --count-frames) ||
  fail "cannot count the frames"
chunk=$(((total + 3) / 4))
# The second chunk's first run fails, as on a node that goes away: Slurm must
# run it again before the join. (The jobs inherit these variables.)
export FLAKY_PYRE="$pyre" FLAKY_MARK="$tmp/failed-once" FLAKY_RANGE="$chunk:$((2 * chunk))"
cat >"$tmp/flaky-pyre" <<'WRAPPER'
#!/usr/bin/env bash
if [[ " $* " == *" --range $FLAKY_RANGE "* && ! -e $FLAKY_MARK ]]; then
  : >"$FLAKY_MARK"
  echo "failing once on purpose" >&2
  exit 1
fi
exec "$FLAKY_PYRE" "$@"
WRAPPER
chmod +x "$tmp/flaky-pyre"
submitted=$("$root/scripts/farm/slurm-render.sh" --chunk "$chunk" --fps "$fps" --size "$size" \
  --pyre "$tmp/flaky-pyre" "$demo" "$tmp/out/demo.mp4") || fail "submission failed"
echo "$submitted"
join=$(grep -oE 'join job [0-9]+' <<<"$submitted" | grep -oE '[0-9]+')
array=$(grep -oE 'array job [0-9]+' <<<"$submitted" | grep -oE '[0-9]+')
[[ -n $join && -n $array ]] || fail "no jobs in: $submitted"
jobs_started+=("$array" "$join")

# One PNG range as a job of its own.
first=$((total / 2))
cat >"$tmp/png.sbatch" <<'JOB'
#!/usr/bin/env bash
exec "$@"
JOB
png=$(sbatch --parsable --output="$tmp/png.log" "$tmp/png.sbatch" "$pyre" -C "$demo" --headless \
  --size "$size" --fps "$fps" --png "$tmp/out/range" --range "$first:$((first + 3))") ||
  fail "cannot submit the PNG range"
png=${png%%;*}
jobs_started+=("$png")

# Meanwhile the whole run, locally: recorded and as PNG.
"$pyre" -C "$demo" --headless --size "$size" --fps "$fps" --record "$tmp/whole.mp4" 2>/dev/null ||
  fail "the local recording failed"
"$pyre" -C "$demo" --headless --size "$size" --fps "$fps" --png "$tmp/whole" 2>/dev/null ||
  fail "the local PNG run failed"

job_state() { scontrol show job "$1" 2>/dev/null | grep -oE 'JobState=[A-Z_]+' | head -1 | cut -d= -f2; }
deadline=$((SECONDS + 600))
while :; do
  js=$(job_state "$join") ps=$(job_state "$png")
  [[ $js == COMPLETED && $ps == COMPLETED ]] && break
  [[ $js =~ FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY ]] && fail "the join job ended $js"
  [[ $ps =~ FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY ]] && fail "the PNG job ended $ps"
  ((SECONDS < deadline)) || fail "jobs still $js / $ps after 600 s"
  sleep 2
done
[[ ! -e $tmp/pwned ]] || fail "a folder's name ran as a command"
[[ -e $FLAKY_MARK ]] || fail "the failing chunk never ran"
# The task that failed is the one whose line of the split holds its range.
task=$(grep -n "^$chunk $((2 * chunk))\$" "$tmp/out/demo.mp4.chunks/ranges" | cut -d: -f1)
[[ -n $task ]] || fail "no task rendered frames $FLAKY_RANGE"
grep -q requeued "$tmp/out/demo.mp4.chunks/chunk-$((task - 1)).log" ||
  fail "the failed chunk was not requeued"
# The chunks' times, for the next run's split: a header and one line a chunk.
costs="$tmp/out/demo.mp4.chunks/costs"
[[ $(head -1 "$costs" 2>/dev/null) == "frames $total" && $(wc -l <"$costs") == 5 ]] ||
  fail "the join left no times of the 4 chunks"
made=("$tmp/out/demo.mp4.chunks"/chunk-*.mp4)
((${#made[@]} == 4)) || fail "${#made[@]} chunks, not 4"

for ((k = first; k < first + 3 && k < total; k++)); do
  name=$(printf 'frame-%05d.png' "$k")
  cmp -s "$tmp/out/range/$name" "$tmp/whole/$name" || fail "$name of the range differs"
done

FARM_JOINED="$tmp/out/demo.mp4" FARM_WHOLE="$tmp/whole.mp4" FARM_FRAMES="$total" FARM_FPS="$fps" \
  "$checker" --gtest_filter='FarmResult.*' --gtest_brief=1 || fail "the joined video is not the whole run's"
echo "PASSED: $total frames in 4 chunks joined on Slurm"

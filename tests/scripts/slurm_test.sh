#!/usr/bin/env bash
# Starts a private single-node Slurm cluster (munge, controller and node
# daemon on localhost, all in a temporary folder, free ports) and renders
# through scripts/lumra-slurm: a still in 4 strips, stacked and compared byte
# for byte with a whole run, a noisy still of the fast engine likewise, frames and a still of names that a shell would
# read as code, and a 6-frame turntable of a 3DS model of tests/data.
# Exits 77 (skipped) with the reason when the cluster cannot start.
#
#   slurm_test.sh LUMRA 3DS2LMS SOURCE_DIR
set -uo pipefail

lumra=$1; converter=$2; source_dir=$3
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; show_logs; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "the daemons need root"
for tool in munged slurmctld slurmd sbatch squeue sinfo python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh installs slurm-wlm and munge)"
done
command -v pamcat >/dev/null || command -v pnmcat >/dev/null || skip "netpbm is not installed"

D=$(mktemp -d /tmp/lumra-slurm-test.XXXXXX)
mkdir -p "$D/state" "$D/spool" "$D/log" "$D/munge" "$D/work"

# Stops what this test started, by the pids in the pid files, then removes
# the folder.
stop() {
  local file pid
  for file in "$D/slurmd.pid" "$D/slurmctld.pid" "$D/munge/pid"; do
    [ -s "$file" ] || continue
    pid=$(cat "$file")
    kill "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$D"
}
trap stop EXIT
show_logs() { tail -n 20 "$D"/log/* "$D"/munge/log "$D"/work/slurm-*.out 2>/dev/null; }

# Polls `condition` (a command) every half second for at most `seconds`.
wait_for() {
  local seconds=$1; shift
  local deadline=$(( $(date +%s) + seconds ))
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.5
  done
}

read -r port1 port2 < <(python3 -c '
import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*[x.getsockname()[1] for x in s])')

head -c 1024 /dev/urandom > "$D/munge/munge.key" && chmod 400 "$D/munge/munge.key"
munged --key-file="$D/munge/munge.key" --socket="$D/munge/sock" --pid-file="$D/munge/pid" \
  --log-file="$D/munge/log" --seed-file="$D/munge/seed" -f \
  || skip "munged does not start: $(tail -n 3 "$D/munge/log" 2>/dev/null)"
wait_for 10 test -S "$D/munge/sock" || skip "munged made no socket"

host=$(hostname -s)
cpus=$(nproc)
cat > "$D/slurm.conf" <<CONF
ClusterName=lumratest
SlurmctldHost=$host(127.0.0.1)
AuthType=auth/munge
AuthInfo=socket=$D/munge/sock
CredType=cred/munge
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port1
SlurmdPort=$port2
StateSaveLocation=$D/state
SlurmdSpoolDir=$D/spool
SlurmctldPidFile=$D/slurmctld.pid
SlurmdPidFile=$D/slurmd.pid
SlurmctldLogFile=$D/log/slurmctld.log
SlurmdLogFile=$D/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MailProg=/bin/true
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=256 State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$D/slurm.conf
slurmctld -c || skip "slurmctld does not start: $(tail -n 3 "$D/log/slurmctld.log" 2>/dev/null)"
slurmd || skip "slurmd does not start: $(tail -n 3 "$D/log/slurmd.log" 2>/dev/null)"
idle() { sinfo -h -o %T 2>/dev/null | grep -q '^idle'; }
wait_for 60 idle || skip "the node did not become idle: $(sinfo -h 2>&1 | head -n 2) $(tail -n 3 "$D/log/slurmd.log")"

# Waits until none of the jobs is in the queue any more.
jobs_gone() { [ -z "$(squeue -h -j "$1" 2>/dev/null)" ]; }

cd "$D/work" || exit 1
export LUMRA=$lumra
submit() { "$source_dir/scripts/lumra-slurm" "$@"; }

# A still with nothing random: spheres, a plane, sharp shadows, reflection.
cat > "still scene.lms" <<'SCENE'
camera { position <3 -7 3> look_at <0 0 0.8> up <0 0 1> }
settings { background 0.3 0.5 0.8 output_type "ppm" output_name "picture" }
light { position <-4 -5 8> color 1 1 1 attenuation_type "none" }
surface { color 0.9 0.2 0.2 ambient 0.1 diffuse 0.6 specular 0.8 roughness 40 reflection 0.3 }
sphere { center <-1 0.5 1> radius 1 }
surface { color 0.2 0.4 0.9 ambient 0.1 diffuse 0.8 }
cone { base <1.5 1.5 0> cap <1.5 1.5 2> base_radius 0.8 cap_radius 0 }
surface { color 0.8 0.8 0.7 ambient 0.1 diffuse 0.7 reflection 0.2 }
plane { normal <0 0 1> distance 0 }
SCENE
ids=$(submit --out "my still" still 4 80 61 "still scene.lms" -aaa 8) || fail "lumra-slurm still: $ids"
echo "$ids"
array=$(echo "$ids" | awk '/^strips job/ {print $3}'); stack=$(echo "$ids" | awk '/^stack job/ {print $3}')
[ -n "$array" ] && [ -n "$stack" ] || fail "no job ids in: $ids"
wait_for 240 jobs_gone "$array,$stack" || fail "the still's jobs did not end in 240 s"
"$lumra" -i "still scene.lms" -r 80 61 -aaa 8 -t 2 -ppm -o whole > /dev/null || fail "whole run"
for k in 0000-0015 0015-0030 0030-0045 0045-0061; do
  [ -s "my still.rows$k.ppm" ] || fail "strip rows$k is missing"
done
cmp "whole.ppm" "my still.ppm" || fail "the stacked still differs from the whole run"
echo "stacked still matches the whole run"

# The engine passes through like any lumra option: in the fast engine a
# noisy still (soft shadows, jitter) stacks to the whole run too.
sed 's/color 1 1 1 attenuation_type "none"/& shadow_type "smooth" radius 1.5 samples 4/' \
  "still scene.lms" > "soft scene.lms"
ids=$(submit --out soft still 3 64 50 "soft scene.lms" -aaq -j -engine fast) ||
  fail "lumra-slurm still -engine fast: $ids"
array=$(echo "$ids" | awk '/^strips job/ {print $3}'); stack=$(echo "$ids" | awk '/^stack job/ {print $3}')
[ -n "$array" ] && [ -n "$stack" ] || fail "no job ids in: $ids"
wait_for 240 jobs_gone "$array,$stack" || fail "the fast engine's jobs did not end in 240 s"
"$lumra" -i "soft scene.lms" -r 64 50 -aaq -j -engine fast -t 1 -ppm -o soft-whole > /dev/null ||
  fail "whole run, fast engine"
cmp soft-whole.ppm soft.ppm || fail "the stacked noisy still differs from the whole run (fast engine)"
echo "noisy still in the fast engine matches the whole run"

. "$source_dir/tests/scripts/hostile_names.sh"
mkdir hostile && cd hostile || exit 1
make_hostile_scenes
ids=$(submit --out "$hostile_out" frames "${hostile_scenes[@]}" -- -r 24 18) ||
  fail "lumra-slurm frames with hostile names: $ids"
frames_job=$(echo "$ids" | awk '/^frames job/ {print $3}')
ids=$(submit --out "$hostile_out" still 3 24 18 "${hostile_scenes[1]}") ||
  fail "lumra-slurm still with hostile names: $ids"
array=$(echo "$ids" | awk '/^strips job/ {print $3}'); stack=$(echo "$ids" | awk '/^stack job/ {print $3}')
[ -n "$frames_job" ] && [ -n "$array" ] && [ -n "$stack" ] || fail "no job ids in: $ids"
wait_for 240 jobs_gone "$frames_job,$array,$stack" || fail "the hostile names' jobs did not end in 240 s"
check_hostile_results 24 18
echo "names with {}, {= =}, \$(), backticks, quotes, blanks and a leading - ran no code"
cd .. || exit 1

model=$source_dir/tests/data/3ds/jeep1.3ds
[ -f "$model" ] || fail "$model is missing"
"$converter" -i "$model" -o jeep -turntable 6 > convert.log
[ $? -eq 0 ] || fail "3ds2lms -turntable: $(cat convert.log)"
frames=(jeep.frame000{0..5}.lms)
ids=$(submit --out turn frames "${frames[@]}" -- -r 48 36 -aan) || fail "lumra-slurm frames: $ids"
echo "$ids"
array=$(echo "$ids" | awk '/^frames job/ {print $3}')
wait_for 240 jobs_gone "$array" || fail "the frame jobs did not end in 240 s"
for k in 0 1 2 3 4 5; do
  frame=turn.frame000$k.ppm next=turn.frame000$(( (k + 1) % 6 )).ppm
  [ -s "$frame" ] || fail "$frame is missing"
  [ "$(head -c 2 "$frame")" = P6 ] || fail "$frame is not a PPM"
  ! cmp -s "$frame" "$next" || fail "$frame and $next are the same picture"
done
echo "6 turntable frames, each different from the next"

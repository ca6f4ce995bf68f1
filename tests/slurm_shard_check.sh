#!/usr/bin/env bash
# zeri-render --shard as a Slurm job array: a one-node cluster (munged,
# slurmctld, slurmd) is started on this machine alone, on the loopback address,
# with all of its state in a temporary folder, and stopped at the end. Four
# array tasks over one folder of clips must write what a single run writes,
# bit for bit; with one task's outputs deleted, the same array submitted again
# writes those and nothing else.
# Usage: slurm_shard_check.sh ZERI_RENDER   (as root: slurmd starts jobs as their user)
set -euo pipefail
render=$(realpath "$1")
fail() { echo "FAIL: $*"; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: slurmd must run as root"
  exit 77
fi
for tool in munged mungekey slurmctld slurmd sbatch squeue sinfo ss python3 sox; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/setup.sh installs it)"
done

# Everything, the job's files included, in one folder the job can read (the
# whole cluster is this machine, so it is the "shared file system").
work=$(mktemp -d "${TMPDIR:-/tmp}/zeri-slurm.XXXXXX")
chmod 755 "$work"
pids=()
stop() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap stop EXIT

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

mkdir -p "$work/munge" "$work/state" "$work/spool" "$work/logs"
mungekey --create --keyfile="$work/munge/munge.key"
munged --foreground --force --socket="$work/munge/socket" --key-file="$work/munge/munge.key" \
  --pid-file="$work/munge/munged.pid" --seed-file="$work/munge/seed" --log-file="$work/munge/munged.log" >"$work/munge/munged.out" 2>&1 &
pids+=($!)

host=$(hostname -s)
node=$(slurmd -C | head -1 | sed "s/^NodeName=[^ ]*/NodeName=zeri-node NodeHostname=$host NodeAddr=127.0.0.1/; s/ UpTime=.*//")
touch "$work/plugstack.conf" "$work/cgroup.conf"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<EOF
ClusterName=zeri-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge/socket
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/logs/slurmctld.log
SlurmdLogFile=$work/logs/slurmd.log
PlugStackConfig=$work/plugstack.conf
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
$node State=UNKNOWN
PartitionName=zeri Nodes=zeri-node Default=YES MaxTime=INFINITE State=UP
EOF

for _ in $(seq 50); do [ -S "$work/munge/socket" ] && break; sleep 0.1; done
slurmctld -D -i -f "$SLURM_CONF" >"$work/logs/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -N zeri-node -f "$SLURM_CONF" >"$work/logs/slurmd.out" 2>&1 &
pids+=($!)

cluster_log() { tail -n 20 "$work"/logs/*.log "$work"/logs/*.out "$work/munge/munged.log" 2>/dev/null || true; }
node_up=0
for _ in $(seq 120); do
  if [ "$(sinfo -h -n zeri-node -o %t 2>/dev/null)" = idle ]; then node_up=1; break; fi
  sleep 0.5
done
[ $node_up = 1 ] || { cluster_log; fail "the Slurm node did not come up"; }

# The daemons listen on the loopback address only.
if ss -ltnp | grep -E 'slurm(ctld|d)' | grep -vq '127\.0\.0\.1:'; then
  ss -ltnp | grep slurm
  fail "a Slurm daemon listens beyond the loopback address"
fi

# Eleven short clips, some in a subfolder, in three formats.
mkdir -p "$work/clips/day-2"
for i in $(seq 1 8); do
  sox -n -r 48000 -b 24 -c 2 "$work/clips/take-$i.wav" synth 0.$((i + 1)) pinknoise vol 0.$i
done
sox -n -r 44100 -b 16 -c 1 "$work/clips/day-2/a.flac" synth 0.4 whitenoise vol 0.3
sox -n -r 44100 -b 16 -c 1 "$work/clips/day-2/b.aiff" synth 0.3 pinknoise vol 0.5
sox -n -r 96000 -b 24 -c 2 "$work/clips/day-2/c.wav" synth 0.2 whitenoise vol 0.1

"$render" "$work/clips" -o "$work/single" --threshold -40 --quiet

submit() {  # run: submits the array, waits for it, checks every task ended well
  local run=$1 job
  job=$(sbatch --parsable --array=1-4 --cpus-per-task=1 --output="$work/logs/$run-%a.out" \
    --wrap "$render $work/clips -o $work/sharded --threshold -40 --quiet --shard \$SLURM_ARRAY_TASK_ID/4 --json $work/logs/$run-\$SLURM_ARRAY_TASK_ID.json")
  for _ in $(seq 600); do
    [ -z "$(squeue -h -j "$job" 2>/dev/null)" ] && break
    sleep 0.2
  done
  [ -z "$(squeue -h -j "$job")" ] || { cluster_log; fail "array job $job did not finish"; }
  for k in 1 2 3 4; do
    [ -f "$work/logs/$run-$k.json" ] || { cat "$work/logs/$run-$k.out" || true; cluster_log; fail "task $k of $run wrote no summary"; }
  done
}

# The summaries' outputs by status, over the four tasks: "STATUS OUTPUT" lines.
outputs() {
  python3 - "$@" <<'EOF'
import json, sys
for name in sys.argv[1:]:
    for entry in json.load(open(name))["files"]:
        print(entry["status"], entry["output"])
EOF
}

submit first
diff -r "$work/single" "$work/sharded" || fail "the four tasks wrote other files than one run"
first=$(outputs "$work"/logs/first-*.json)
[ "$(grep -c '^rendered ' <<<"$first")" = 11 ] || fail "the four tasks did not render each clip once: $first"
task2=$(outputs "$work/logs/first-2.json" | sed -n 's/^rendered //p' | sort)
[ -n "$task2" ] || fail "task 2 rendered nothing"

before=$(cd "$work/sharded" && find . -type f -printf '%p %T@\n' | sort)
while read -r f; do rm "$f"; done <<<"$task2"
submit again
diff -r "$work/single" "$work/sharded" || fail "the array run again did not restore task 2's outputs to the same bits"
rewritten=$(outputs "$work"/logs/again-*.json | sed -n 's/^rendered //p' | sort)
[ "$rewritten" = "$task2" ] || fail "run again, the array rendered '$rewritten' instead of task 2's '$task2'"
after=$(cd "$work/sharded" && find . -type f -printf '%p %T@\n' | sort)
untouched=$(comm -12 <(echo "$before") <(echo "$after") | wc -l)
[ "$untouched" = $((11 - $(wc -l <<<"$task2"))) ] || fail "run again, the array touched outputs it should have skipped"
echo "Slurm array OK: 4 tasks wrote the 11 files of a single run, bit for bit; run again, only task 2's $(wc -l <<<"$task2") were written"

# A one-node SLURM cluster for the tests, from Debian's slurm-wlm and munge, everything in a
# folder of its own. Source it, then:
#   cluster_start FOLDER [MAX_ARRAY_SIZE]   starts munged, slurmctld and slurmd; waits until
#                                           the node is idle (returns 1 if it never is)
#   cluster_stop                            stops them by the process ids they wrote
# SLURM_CONF points at the folder's configuration while the cluster runs.

cluster_dir=
cluster_start() {
    cluster_dir=$1
    local max_array=${2:-1001}
    local host
    host=$(hostname -s)
    mkdir -p "$cluster_dir/munge" "$cluster_dir/state" "$cluster_dir/spool" "$cluster_dir/log"
    chmod 700 "$cluster_dir/munge"
    head -c 1024 /dev/urandom >"$cluster_dir/munge/munge.key"
    chmod 400 "$cluster_dir/munge/munge.key"
    # slurmctld and slurmd find munged at its default socket unless told otherwise; the
    # configuration tells them where this one listens.
    munged --force --key-file="$cluster_dir/munge/munge.key" \
        --socket="$cluster_dir/munge/munge.socket" --pid-file="$cluster_dir/munge/munged.pid" \
        --log-file="$cluster_dir/log/munged.log" --seed-file="$cluster_dir/munge/munge.seed" ||
        return 1
    # Two ports nothing else listens on.
    local ports
    ports=$(python3 - <<'PY'
import socket
s = [socket.socket() for _ in range(2)]
for x in s:
    x.bind(("", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))
PY
)
    set -- $ports
    cat >"$cluster_dir/slurm.conf" <<CONF
ClusterName=quarveltest
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$1
SlurmdPort=$2
AuthType=auth/munge
AuthInfo=socket=$cluster_dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$cluster_dir/state
SlurmdSpoolDir=$cluster_dir/spool
SlurmctldPidFile=$cluster_dir/slurmctld.pid
SlurmdPidFile=$cluster_dir/slurmd.pid
SlurmctldLogFile=$cluster_dir/log/slurmctld.log
SlurmdLogFile=$cluster_dir/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
MailProg=/bin/true
ReturnToService=2
MaxArraySize=$max_array
MaxJobCount=20000
SchedulerParameters=sched_interval=1,sched_min_interval=0,default_queue_depth=2000,partition_job_depth=0
NodeName=$host CPUs=4 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP OverSubscribe=FORCE:16
CONF
    export SLURM_CONF="$cluster_dir/slurm.conf"
    slurmctld -c -f "$SLURM_CONF" || return 1
    slurmd -c -f "$SLURM_CONF" || return 1
    local i
    for i in $(seq 1 100); do
        if sinfo -h -o '%T' 2>/dev/null | grep -qx idle; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}

cluster_stop() {
    [ -n "$cluster_dir" ] || return 0
    local f pid
    for f in slurmd.pid slurmctld.pid munge/munged.pid; do
        pid=$(cat "$cluster_dir/$f" 2>/dev/null) || continue
        [ -n "$pid" ] || continue
        kill "$pid" 2>/dev/null
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
    done
    cluster_dir=
}

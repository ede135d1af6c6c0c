#!/bin/bash
# Times the backup agent against the shell pipelines a DBA would use, on one
# throwaway server with the same data (about 350 MB of dump):
#   plain           HalvoraRunner (form 1)            vs  mysqldump > file
#   gzip            HalvoraRunner (form 2)            vs  mysqldump | gzip -6 > file
#   encrypted set   HalvoraRunner (form 0, gzip, AES) vs  mysqldump | gzip -6 | openssl enc -aes-128-ecb
# and prints the ratios and the agent's peak resident memory. Release build.
# Usage: bash bench/backup_bench.sh [rows]   (default 2,000,000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${1:-2000000}
source bench/common.sh
bench_start "$ROWS"

sandbox_sql "create database bench_empty"

sandbox_catalog "$RUNNER"
sandbox_server bench
OUT=$SANDBOX/out
mkdir -p "$OUT"
plain_job=$(sandbox_job "bench plain" bench "$OUT/plain" bench 1 0 0 "")
gzip_job=$(sandbox_job "bench gzip" bench "$OUT/gzip" bench 2 0 0 "")
set_job=$(sandbox_job "bench set" bench "$OUT/set" bench 0 1 1 "bench-key-123456")
# A job over an empty database: what every run costs besides the dump (start-up,
# connections, write test, records, report, the close wait).
empty_job=$(sandbox_job "bench empty" bench "$OUT/empty" bench_empty 1 0 0 "")

# The shell pipelines get the same password the agent uses, through the option file $CNF.
DUMP="mysqldump --defaults-extra-file=$CNF -h127.0.0.1 -ubackup -P$MYSQL_PORT --no-create-db --skip-lock-tables --routines --add-drop-table --quote-names bench"
export DUMP OUT RUNNER plain_job gzip_job set_job empty_job

$PY - <<'PY'
import os, resource, subprocess, time, glob

def timed(cmd, shell=False):
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    t = time.monotonic()
    subprocess.run(cmd, shell=shell, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - t

def best(cmd, shell=False, runs=3, cleanup=None):
    times = []
    for _ in range(runs):
        if cleanup: cleanup()
        times.append(timed(cmd, shell))
    return min(times)

def clear(folder):
    def f():
        for p in glob.glob(os.path.join(folder, "**", "*"), recursive=True):
            if os.path.isfile(p): os.remove(p)
    return f

out, runner, dump = os.environ["OUT"], os.environ["RUNNER"], os.environ["DUMP"]
# Warm the server's buffer pool once.
subprocess.run(dump + " > /dev/null", shell=True, check=True)

rss = []
def agent(job, folder):
    def run():
        pid = subprocess.Popen([runner, "jobid=" + job], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(pid.pid, 0)
        rss.append(usage.ru_maxrss)
    def cmd():
        t = time.monotonic(); run(); return time.monotonic() - t
    times = []
    for _ in range(3):
        clear(folder)()
        times.append(cmd())
    # The agent closes 2 s after its job by design; that wait is not backup work.
    return min(times) - 2.0

fixed = agent(os.environ["empty_job"], out + "/empty")
rows = []
def compare(name, job, folder, shell_cmd):
    ours = agent(job, folder)
    theirs = best(shell_cmd, shell=True)
    size = sum(os.path.getsize(p) for p in glob.glob(os.path.join(folder, "**", "*"), recursive=True)
               if os.path.isfile(p))
    rows.append((name, ours, theirs, size))

compare("plain", os.environ["plain_job"], out + "/plain", dump + " > " + out + "/shell.sql")
dump_size = os.path.getsize(out + "/shell.sql")
compare("gzip", os.environ["gzip_job"], out + "/gzip", dump + " | gzip -6 > " + out + "/shell.sql.gz")
compare("encrypted set", os.environ["set_job"], out + "/set",
        dump + " | gzip -6 | openssl enc -aes-128-ecb -K 62656e63682d6b65792d313233343536 > " + out + "/shell.enc")

print()
print("dump size: %.1f MB" % (dump_size / 1e6))
print("agent's fixed cost per run (empty database, close wait taken off): %.2f s" % fixed)
print("%-14s %10s %10s %8s %14s %12s" % ("form", "Halvora s", "shell s", "ratio", "ratio w/o fixed", "file MB"))
for name, ours, theirs, size in rows:
    print("%-14s %10.2f %10.2f %8.3f %14.3f %12.1f" % (name, ours, theirs, ours / theirs, (ours - fixed) / theirs,
                                                    size / 1e6))
print("agent peak RSS: %.1f MB (largest of all runs)" % (max(rss) / 1024))
PY

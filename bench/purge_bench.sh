#!/bin/bash
# Times the purge of a job's expired backups by the agent: a backup job of a small
# database whose catalogue holds the given number of expired backups, each with its
# small file. The purge's time is the run's time less that of the same run with
# nothing to purge. Release build.
# Usage: bash bench/purge_bench.sh [expired]   (default 20,000 backups)
set -euo pipefail
cd "$(dirname "$0")/.."
EXPIRED=${1:-20000}
source bench/common.sh
bench_start 1000

sandbox_catalog "$RUNNER"
sandbox_server bench
mkdir -p "$SANDBOX/backups/old"
JOB=$(sandbox_job "bench purge" bench "$SANDBOX/backups/" bench 1 0 0 "")
export RUNNER JOB EXPIRED CATALOG SANDBOX

$PY - <<'PY'
import os, sqlite3, subprocess, time

catalog, job, expired = os.environ["CATALOG"], int(os.environ["JOB"]), int(os.environ["EXPIRED"])
old = os.path.join(os.environ["SANDBOX"], "backups", "old")

def seed(count):
    db = sqlite3.connect(catalog)
    for i in range(count):
        path = os.path.join(old, "old_%d.sql" % i)
        with open(path, "w") as f:
            f.write("-- old backup\n")
        db.execute("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, backupname,"
                   " creationtime, tablename, backup_format, isok, outputfiletype)"
                   " values (?, 'bench purge', 0, 0, 'bench', 'bench', ?, '2020-01-01 00:00:00', '', 1, 1, 0)",
                   (job, path))
    db.commit()
    db.close()

def run():
    t = time.monotonic()
    subprocess.run([os.environ["RUNNER"], "jobid=%d" % job], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - t

run()   # warm the pool and the tools
plain = min(run() for _ in range(3))
seed(expired)
purging = run()
left = len(os.listdir(old))
assert left == 0, "%d expired backups were left" % left
print()
print("%-34s %8.2f s" % ("run with nothing to purge", plain))
print("%-34s %8.2f s" % ("run purging %d backups" % expired, purging))
print("purge: %.2f s, %.2f ms a backup" % (purging - plain, (purging - plain) * 1000.0 / expired))
PY

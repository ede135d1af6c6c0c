#!/bin/bash
# Times a synchronisation on the fly (HalvoraRunner, job type 2, syncmode 1)
# against the shell pipeline a DBA would use on the same data:
#   mysqldump bench | mysql copy
# Both load into a fresh database of the same throwaway server. Release build.
# Usage: bash bench/sync_bench.sh [rows]   (default 1,000,000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${1:-1000000}
source bench/common.sh
bench_start "$ROWS"

sandbox_catalog "$RUNNER"
sandbox_server source
sandbox_server target
# A synchronisation job in the current settings layout: bench => bench_copy, overwrite.
SYNC_JOB=$($PY - "$CATALOG" <<'PY'
import sqlite3, sys
settings = ("<?xml version=\"1.0\"?><sync><server><name>source</name></server><target><name>target</name></target>"
            "<overwrite><value>1</value></overwrite><version><value>1</value></version><selection><sync_bench>"
            "<backuplevel>0</backuplevel><dbname>bench</dbname><target_dbname>bench_copy</target_dbname>"
            "</sync_bench></selection></sync>")
db = sqlite3.connect(sys.argv[1])
cur = db.execute(
    "insert into tbljob (jobname, jobtype, outputfiletype, backup_format, defcharset, contenttype, namerule,"
    " iscompress, compresslevel, encryptbackup, encrytionkey, purebackup, expiredperiod, periodunit,"
    " backuppath, servername, backupoptions, databases, resbackups, syncmode, use_schedule, isexclude, usefilter,"
    " tablelevel) values ('bench sync', 2, 0, 1, '<Default>', 2, '0[server]_[database]_[table]_[datetime]',"
    " 0, 6, 0, '', 0, 30, 2, '', 'source', '17412 8 4096', '', ?, 1, 0, 0, 0, 0)", (settings,))
db.commit()
print(cur.lastrowid)
PY
)

LOGIN="--defaults-extra-file=$CNF -h127.0.0.1 -ubackup -P$MYSQL_PORT"
PIPE="mysqldump $LOGIN --skip-lock-tables --routines --add-drop-table --quote-names bench | mysql $LOGIN shell_copy"
export PIPE RUNNER SYNC_JOB SANDBOX_DB

$PY - <<'PY'
import os, subprocess, time

def sql(text):
    subprocess.run(["mariadb", "--no-defaults", "--socket=" + os.environ["SANDBOX_DB"] + "/s", "-uroot", "-e", text],
                   check=True)

def checksum(db):
    out = subprocess.run(["mariadb", "--no-defaults", "--socket=" + os.environ["SANDBOX_DB"] + "/s", "-uroot", "-N",
                          "-e", "checksum table %s.events" % db], check=True, capture_output=True, text=True).stdout
    return out.split()[-1]

def shell():
    sql("drop database if exists shell_copy; create database shell_copy")
    t = time.monotonic()
    subprocess.run(os.environ["PIPE"], shell=True, check=True)
    return time.monotonic() - t

def agent():
    # Both sides start without their target database; the drop is not sync work.
    sql("drop database if exists bench_copy")
    t = time.monotonic()
    subprocess.run([os.environ["RUNNER"], "jobid=" + os.environ["SYNC_JOB"]], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The agent closes 2 s after its job by design; that wait is not sync work.
    return time.monotonic() - t - 2.0

subprocess.run(os.environ["PIPE"].split("|")[0] + " > /dev/null", shell=True, check=True)   # warm the pool
ours, theirs = [], []
for _ in range(5):
    theirs.append(shell())
    ours.append(agent())
assert checksum("bench_copy") == checksum("bench"), "the synchronised copy differs from the source"
assert checksum("shell_copy") == checksum("bench")
best_ours, best_theirs = min(ours), min(theirs)
print()
print("%-22s %8.2f s" % ("mysqldump | mysql", best_theirs))
print("%-22s %8.2f s" % ("Halvora sync on the fly", best_ours))
print("throughput ratio (shell time / Halvora time): %.3f" % (best_theirs / best_ours))
PY

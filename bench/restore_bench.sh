#!/bin/bash
# Times a restore by the agent against the shell a DBA would type, on one throwaway
# server, from the same dump (about 200 MB):
#   plain   HalvoraRunner restore job (plain .sql backup)  vs  mysql db < file
# Both restore into a freshly dropped and created database. Prints the ratio of the
# shell's time to ours (>= 1 means we are as fast) and the agent's peak memory.
# Release build. Usage: bash bench/restore_bench.sh [rows]   (default 1,200,000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${1:-1200000}
source bench/common.sh
bench_start "$ROWS"

DUMP_FILE=$SANDBOX/bench.sql
mysqldump --defaults-extra-file="$CNF" -h127.0.0.1 -ubackup -P"$MYSQL_PORT" --routines bench > "$DUMP_FILE"

sandbox_catalog "$RUNNER"
sandbox_server bench
JOB=$($PY - "$CATALOG" "$DUMP_FILE" <<'PY'
import sqlite3, sys
catalog, dump = sys.argv[1:]
db = sqlite3.connect(catalog)
backup = db.execute(
    "insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, backupname,"
    " creationtime, tablename, backup_format, isok, outputfiletype)"
    " values (1, 'bench', 0, 0, 'bench', 'bench', ?, '2024-01-01 00:00:00', '', 1, 1, 0)", (dump,)).lastrowid
xml = ("<restore><item><backuplevel>0</backuplevel><servername>bench</servername><dbname>bench</dbname>"
       "<charset>&lt;Default&gt;</charset><target_server>bench</target_server>"
       "<target_dbname>restored_ours</target_dbname><overwrite>1</overwrite>"
       "<backup_selection>1</backup_selection><backup_id>%d</backup_id></item></restore>" % backup)
job = db.execute("insert into tbljob (jobname, jobtype, resbackups, use_schedule) values ('bench restore', 1, ?, 0)",
                 (xml,)).lastrowid
db.commit()
print(job)
PY
)
export RUNNER JOB DUMP_FILE CNF MYSQL_PORT SANDBOX_DB

$PY - <<'PY'
import os, subprocess, time

runner, job, dump, cnf, port = (os.environ[k] for k in ("RUNNER", "JOB", "DUMP_FILE", "CNF", "MYSQL_PORT"))
root = ["mariadb", "--no-defaults", "--socket=" + os.environ["SANDBOX_DB"] + "/s", "-uroot"]

def sql(text):
    subprocess.run(root + ["-e", text], check=True)

def count(db):
    out = subprocess.run(root + ["-N", "-e", "select count(*) from %s.events" % db], check=True,
                         capture_output=True, text=True).stdout
    return int(out)

rss = []
def ours():
    t = time.monotonic()
    pid = subprocess.Popen([runner, "jobid=" + job], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(pid.pid, 0)
    rss.append(usage.ru_maxrss)
    # The agent closes 2 s after its job by design; that wait is not restore work.
    return time.monotonic() - t - 2.0

def theirs():
    sql("drop database if exists restored_shell; create database restored_shell")
    t = time.monotonic()
    with open(dump, "rb") as f:
        subprocess.run(["mysql", "--defaults-extra-file=" + cnf, "-h127.0.0.1", "-ubackup", "-P" + port,
                        "restored_shell"], stdin=f, check=True)
    return time.monotonic() - t

ours_times, shell_times = [], []
for _ in range(3):
    shell_times.append(theirs())
    ours_times.append(ours())
rows = count("bench")
assert count("restored_ours") == rows and count("restored_shell") == rows, "restores are incomplete"
o, s = min(ours_times), min(shell_times)
print()
print("dump size: %.1f MB, rows: %d" % (os.path.getsize(dump) / 1e6, rows))
print("%-8s %10s %10s %14s" % ("form", "Halvora s", "shell s", "shell/Halvora"))
print("%-8s %10.2f %10.2f %14.3f" % ("plain", o, s, s / o))
print("agent peak RSS: %.1f MB" % (max(rss) / 1024))
PY

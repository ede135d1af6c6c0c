#!/bin/bash
# Times the backup agent against the shell pipelines a DBA would use, on one
# throwaway server with the same data (about 350 MB of dump), all in one run:
#   plain           HalvoraRunner (form 1)            vs  mysqldump > file
#   gzip            HalvoraRunner (form 2)            vs  mysqldump | gzip -6, mysqldump | pigz -6
#   encrypted set   HalvoraRunner (form 0, gzip, AES) vs  mysqldump | gzip -6 | openssl enc -aes-128-ecb,
#                                                         mysqldump | pigz -6 | openssl enc -aes-128-ecb
# each also against mysqldump > /dev/null (the dump alone), with the ratios and the
# peak resident memory of each side (the largest process of a pipeline). pigz rows
# appear when pigz is installed. Then the archive forms, each against 7-Zip's own
# program in the same pipe, in BENCH_ARCHIVE_RUNS interleaved runs (default 3),
# medians of time and the largest peak memory, and the median of each run's ratio
# to the tool's run beside it, which the goal is judged by:
#   zip   HalvoraRunner (form 4) vs  mysqldump | 7z a -tzip -si   over BENCH_ZIP_ROWS rows (default all)
#   7z    HalvoraRunner (form 3) vs  mysqldump | 7z a -si         over BENCH_7Z_ROWS rows of a table of their
#                                                                  own (default 560,000, about 98 MB: above the
#                                                                  64 MB the agent holds in memory, so the row
#                                                                  times the spill and the two-block coder that
#                                                                  large 7z backups use; the coder takes a few MB/s)
# (0 rows skips a form), with the spill file's peak size beside the backup and the
# seconds until the dump tool ended inside the agent, against the dump alone.
# Release build; the 7z program comes with p7zip-full.
# Usage: bash bench/backup_bench.sh [rows]   (default 2,000,000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${1:-2000000}
SEVENZIP_ROWS=${BENCH_7Z_ROWS:-560000}
ZIP_ROWS=${BENCH_ZIP_ROWS:-$ROWS}
ARCHIVE_RUNS=${BENCH_ARCHIVE_RUNS:-3}
source bench/common.sh
bench_start "$ROWS"

sandbox_sql "create database bench_empty"
bench_events bench_7z "$SEVENZIP_ROWS"
sandbox_sql "create database bench_zip"
sandbox_sql "create table events as select * from bench.events order by id limit $ZIP_ROWS" bench_zip

sandbox_catalog "$RUNNER"
sandbox_server bench
OUT=$SANDBOX/out
mkdir -p "$OUT"
plain_job=$(sandbox_job "bench plain" bench "$OUT/plain" bench 1 0 0 "")
gzip_job=$(sandbox_job "bench gzip" bench "$OUT/gzip" bench 2 0 0 "")
set_job=$(sandbox_job "bench set" bench "$OUT/set" bench 0 1 1 "bench-key-123456")
sevenzip_job=$(sandbox_job "bench 7z" bench "$OUT/7z" bench_7z 3 0 0 "")
zip_job=$(sandbox_job "bench zip" bench "$OUT/zip" bench_zip 4 0 0 "")
# A job over an empty database: what every run costs besides the dump (start-up,
# connections, write test, records, report, the close wait).
empty_job=$(sandbox_job "bench empty" bench "$OUT/empty" bench_empty 1 0 0 "")

# The shell pipelines get the same password the agent uses, through the option file $CNF.
DUMP="mysqldump --defaults-extra-file=$CNF -h127.0.0.1 -ubackup -P$MYSQL_PORT --no-create-db --skip-lock-tables --routines --add-drop-table --quote-names bench"
export DUMP OUT RUNNER plain_job gzip_job set_job sevenzip_job zip_job empty_job SEVENZIP_ROWS ZIP_ROWS ROWS \
  ARCHIVE_RUNS

$PY - <<'PY'
import os, subprocess, time, glob, shutil, statistics

out, runner, dump = os.environ["OUT"], os.environ["RUNNER"], os.environ["DUMP"]
cipher = "openssl enc -aes-128-ecb -K 62656e63682d6b65792d313233343536"

def clear(folder):
    for p in glob.glob(os.path.join(folder, "**", "*"), recursive=True):
        if os.path.isfile(p): os.remove(p)

def folder_size(folder):
    return sum(os.path.getsize(p) for p in glob.glob(os.path.join(folder, "**", "*"), recursive=True)
               if os.path.isfile(p))

def measure(argv, shell=False):
    """Seconds and peak RSS in MB: wait4 gives the largest of the process and its children."""
    t = time.monotonic()
    p = subprocess.Popen(argv, shell=shell, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    if status != 0: raise SystemExit("failed: %s" % argv)
    return time.monotonic() - t, usage.ru_maxrss / 1024

def best(argv, shell=False, runs=3, folder=None):
    results = []
    for _ in range(runs):
        if folder: clear(folder)
        results.append(measure(argv, shell))
    return min(r[0] for r in results), max(r[1] for r in results)

def agent(job, folder, runs=3):
    seconds, rss = best([runner, "jobid=" + job], runs=runs, folder=folder)
    # The agent closes 2 s after its job by design; that wait is not backup work.
    return seconds - 2.0, rss

def shell(cmd):
    return best(cmd, shell=True)

# Warm the server's buffer pool once.
subprocess.run(dump + " > /dev/null", shell=True, check=True)

fixed, _ = agent(os.environ["empty_job"], out + "/empty")
alone = shell(dump + " > /dev/null")
pigz = shutil.which("pigz") is not None

forms = []   # (name, (ours s, ours MB), file MB, [(reference, (s, MB))])
def compare(name, job, folder, references):
    ours = agent(job, folder)
    size = folder_size(folder)
    forms.append((name, ours, size, [(label, shell(cmd)) for label, cmd in references]))

compare("plain", os.environ["plain_job"], out + "/plain",
        [("mysqldump > file", dump + " > " + out + "/shell.sql")])
dump_size = os.path.getsize(out + "/shell.sql")
gzip_refs = [("mysqldump | gzip -6", dump + " | gzip -6 > " + out + "/shell.sql.gz")]
set_refs = [("mysqldump | gzip -6 | openssl", dump + " | gzip -6 | " + cipher + " > " + out + "/shell.enc")]
if pigz:
    gzip_refs.append(("mysqldump | pigz -6", dump + " | pigz -6 > " + out + "/shell.sql.gz"))
    set_refs.append(("mysqldump | pigz -6 | openssl", dump + " | pigz -6 | " + cipher + " > " + out + "/shell.enc"))
compare("gzip", os.environ["gzip_job"], out + "/gzip", gzip_refs)
compare("encrypted set", os.environ["set_job"], out + "/set", set_refs)

print()
print("dump size: %.1f MB; cores: %d" % (dump_size / 1e6, os.cpu_count()))
print("agent's fixed cost per run (empty database, close wait taken off): %.2f s" % fixed)
print("mysqldump > /dev/null: %.2f s, peak RSS %.1f MB" % alone)
print()
print("%-14s %9s %8s %9s | %-30s %8s %8s %7s %9s" %
      ("form", "Halvora s", "RSS MB", "file MB", "reference", "s", "RSS MB", "ratio", "w/o fixed"))
for name, ours, size, refs in forms:
    refs = refs + [("mysqldump > /dev/null", alone)]
    for i, (label, theirs) in enumerate(refs):
        head = ("%-14s %9.2f %8.1f %9.1f" % (name, ours[0], ours[1], size / 1e6)) if i == 0 else " " * 44
        print("%s | %-30s %8.2f %8.1f %7.3f %9.3f" % (head, label, theirs[0], theirs[1], ours[0] / theirs[0],
                                                    (ours[0] - fixed) / theirs[0]))

# What the parallel gzip stream is held to.
by_name = {name: (ours, dict(refs)) for name, ours, size, refs in forms}
print()
for name, limit in (("gzip", 1.2), ("encrypted set", 1.3)):
    ours = by_name[name][0]
    print("goal: %-13s within %.1f x mysqldump > /dev/null: %.3f %s (%.3f without the fixed cost)" %
          (name, limit, ours[0] / alone[0], "met" if ours[0] <= limit * alone[0] else "NOT met",
           (ours[0] - fixed) / alone[0]))
if pigz:
    ours, refs = by_name["gzip"]
    theirs = refs["mysqldump | pigz -6"]
    print("goal: gzip          no slower than mysqldump | pigz -6: %.3f %s" %
          (ours[0] / theirs[0], "met" if ours[0] <= theirs[0] else "NOT met"))
for name in ("gzip", "encrypted set"):
    rss = by_name[name][0][1]
    print("goal: %-13s peak RSS under 64 MB: %.1f MB %s" % (name, rss, "met" if rss < 64 else "NOT met"))

def archive_run(job, folder):
    """An archive job: seconds (close wait taken off), peak RSS in MB, the spill
    file's peak size in MB and the seconds until the dump tool ended."""
    clear(folder)
    start = time.monotonic()
    p = subprocess.Popen([runner, "jobid=" + job], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    spill, dump_ended, seen_dump = 0, None, False
    while True:
        pid, status, usage = os.wait4(p.pid, os.WNOHANG)
        if pid == p.pid: break
        for f in glob.glob(os.path.join(folder, "**", "*.spill.*.part"), recursive=True):
            try: spill = max(spill, os.path.getsize(f))
            except OSError: pass
        if dump_ended is None:
            children = subprocess.run(["ps", "--ppid", str(p.pid), "-o", "stat=,comm="],
                                      capture_output=True, text=True).stdout.splitlines()
            running = any("mysqldump" in c and not c.strip().startswith("Z") for c in children)
            seen_dump = seen_dump or running
            if seen_dump and not running: dump_ended = time.monotonic() - start
        time.sleep(0.05)
    if status != 0: raise SystemExit("failed: job " + job)
    return time.monotonic() - start - 2.0, usage.ru_maxrss / 1024, spill / 1e6, dump_ended or 0.0

def archive_form(name, job, folder, database, rows, tool_args):
    if rows <= 0: return
    dump_db = dump[: -len("bench")] + database
    archive = os.path.join(out, "shell." + name)
    ours, theirs, alone_runs = [], [], []
    for _ in range(int(os.environ["ARCHIVE_RUNS"])):
        ours.append(archive_run(job, folder))
        if os.path.exists(archive): os.remove(archive)
        theirs.append(measure(dump_db + " | 7z a -bd -si " + tool_args + " " + archive, shell=True))
        alone_runs.append(measure(dump_db + " > /dev/null", shell=True)[0])
    med = lambda values: statistics.median(values)
    ours_s, theirs_s = med([r[0] for r in ours]), med([r[0] for r in theirs])
    size = int(subprocess.run(dump_db + " | wc -c", shell=True, capture_output=True, text=True).stdout)
    print()
    print("%s over %d rows (%.0f MB of dump, %s the 64 MB the agent holds in memory), medians of %d interleaved runs:" %
          (name, rows, size / 1e6, "above" if size > 64 << 20 else "NOT above", len(ours)))
    print("  HalvoraRunner              %8.1f s  peak RSS %7.1f MB  archive %7.1f MB  spill peak %7.1f MB" %
          (ours_s, max(r[1] for r in ours), folder_size(folder) / 1e6, max(r[2] for r in ours)))
    print("  mysqldump | 7z a -si %-5s %8.1f s  peak RSS %7.1f MB  archive %7.1f MB" %
          (tool_args.split()[0] if tool_args else "", theirs_s, max(r[1] for r in theirs),
           os.path.getsize(archive) / 1e6))
    print("  the dump tool ended after  %8.1f s inside the agent; mysqldump > /dev/null %.1f s" %
          (med([r[3] for r in ours]), med(alone_runs)))
    # Each run against the tool's run beside it: a busy machine slows both alike.
    ratios = [o[0] / t[0] for o, t in zip(ours, theirs)]
    paired = med(ratios)
    print("  per-round ratios %s; median %.3f, %d of %d above 1.05" %
          (" ".join("%.2f" % r for r in ratios), paired, sum(r > 1.05 for r in ratios), len(ratios)))
    print("goal: %-4s within 1.05 x the tool's own pipeline, paired: %.3f %s (medians %.3f, %.3f without the fixed cost)" %
          (name, paired, "met" if paired <= 1.05 else "NOT met", ours_s / theirs_s, (ours_s - fixed) / theirs_s))

archive_form("zip", os.environ["zip_job"], out + "/zip", "bench_zip", int(os.environ["ZIP_ROWS"]), "-tzip")
archive_form("7z", os.environ["sevenzip_job"], out + "/7z", "bench_7z", int(os.environ["SEVENZIP_ROWS"]), "")
PY

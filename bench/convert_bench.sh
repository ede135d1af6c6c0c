#!/bin/bash
# Times the conversion engine against the shell pipelines a DBA would type, on the
# same backups of one dump (about 200 MB by default):
#   encrypted compressed set -> SQL   vs  tar -xOf | openssl enc -d | gzip -dc
#   gzip -> SQL                       vs  gzip -dc
#   SQL -> gzip                       vs  gzip -6
#   zip -> SQL                        vs  7z x -so
# The set and the zip are written by the agent's own backup jobs. Every output goes
# to a file in one folder. Prints the rate of ours against the shell's (>= 1 means
# as fast), and the engine's peak memory for each; with strace installed also the
# futex calls of the zip conversion on both sides (a thread hand-over costs some).
# Release build. Usage: bash bench/convert_bench.sh [rows]   (default 1,200,000 rows)
set -euo pipefail
cd "$(dirname "$0")/.."
ROWS=${1:-1200000}
source bench/common.sh
bench_start "$ROWS"
cmake --build build/release --parallel "$(nproc)" --target convert_bench >/dev/null
CONVERT=$PWD/build/release/bin/convert_bench

KEY=bench-key-123456
WORK=$SANDBOX/convert
mkdir -p "$WORK/set" "$WORK/ours" "$WORK/shell"
sandbox_catalog "$RUNNER"
sandbox_server bench
set_job=$(sandbox_job "bench set" bench "$WORK/set" bench 0 1 1 "$KEY")
zip_job=$(sandbox_job "bench zip" bench "$WORK/zip" bench 4 0 0 "")
"$RUNNER" "jobid=$set_job" >/dev/null 2>&1
"$RUNNER" "jobid=$zip_job" >/dev/null 2>&1
SET_FILE=$(ls "$WORK"/set/*.bak)
ZIP_FILE=$(ls "$WORK"/zip/*.zip)
mysqldump --defaults-extra-file="$CNF" -h127.0.0.1 -ubackup -P"$MYSQL_PORT" --routines bench > "$WORK/dump.sql"
gzip -6 -c "$WORK/dump.sql" > "$WORK/dump.sql.gz"
export CONVERT KEY WORK SET_FILE ZIP_FILE

$PY - <<'PY'
import os, subprocess, time, filecmp, shutil, tempfile

convert, key, work, set_file, zip_file = (os.environ[k] for k in ("CONVERT", "KEY", "WORK", "SET_FILE", "ZIP_FILE"))
ours_dir, shell_dir = work + "/ours", work + "/shell"
member = subprocess.run(["tar", "tf", set_file], check=True, capture_output=True, text=True).stdout.split("\n")[1]
hexkey = key.encode().hex()

def ours(kind, target, source, password=None):
    best, rss = None, 0
    for _ in range(3):
        for f in os.listdir(ours_dir): os.remove(os.path.join(ours_dir, f))
        cmd = [convert, str(kind), str(target), source, ours_dir] + ([password] if password else [])
        t = time.monotonic()
        p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        elapsed = time.monotonic() - t
        assert status == 0, "conversion failed: %s" % cmd
        best = elapsed if best is None else min(best, elapsed)
        rss = max(rss, usage.ru_maxrss)
    return best, rss

def shell(command):
    best = None
    for _ in range(3):
        t = time.monotonic()
        subprocess.run(command, shell=True, check=True)
        elapsed = time.monotonic() - t
        best = elapsed if best is None else min(best, elapsed)
    return best

rows = []
def compare(name, kind, target, source, result, pipeline, shell_result, password=None, check=None):
    o, rss = ours(kind, target, source, password)
    s = shell(pipeline)
    if check: check(os.path.join(ours_dir, result), shell_result)
    rows.append((name, o, s, rss))

def same(a, b):
    assert filecmp.cmp(a, b, shallow=False), "%s differs from %s" % (a, b)

def same_inflated(a, b):
    r = subprocess.run("gzip -dc '%s' | cmp - '%s'" % (a, b), shell=True)
    assert r.returncode == 0, "%s does not inflate to %s" % (a, b)

dump = work + "/dump.sql"
stem = os.path.basename(set_file)[:-4]
compare("set -> SQL", 0, 0, set_file, stem + ".sql",
        "tar -xOf '%s' '%s' 2>/dev/null | openssl enc -d -aes-128-ecb -nopad -K %s | gzip -dc > '%s/set.sql'"
        % (set_file, member, hexkey, shell_dir), shell_dir + "/set.sql", key, same)
compare("gzip -> SQL", 2, 0, dump + ".gz", "dump.sql",
        "gzip -dc '%s.gz' > '%s/dump.sql'" % (dump, shell_dir), dump, check=same)
compare("SQL -> gzip", 1, 1, dump, "dump.gz",
        "gzip -6 -c '%s' > '%s/dump.sql.gz'" % (dump, shell_dir), dump, check=same_inflated)
zip_stem = os.path.basename(zip_file)[:-4]
compare("zip -> SQL", 4, 0, zip_file, zip_stem,
        "7z x -so '%s' > '%s/zip.sql'" % (zip_file, shell_dir), shell_dir + "/zip.sql", check=same)

def futex_calls(command):
    with tempfile.NamedTemporaryFile() as counts:
        subprocess.run(["strace", "-f", "-qq", "-c", "-e", "trace=futex", "-o", counts.name] + command,
                       check=True, stdout=subprocess.DEVNULL)
        rows = [line.split() for line in open(counts.name) if line.strip().endswith("futex")]
        return int(rows[0][3]) if rows else 0

print()
print("dump size: %.1f MB, set size: %.1f MB, zip size: %.1f MB" %
      (os.path.getsize(dump) / 1e6, os.path.getsize(set_file) / 1e6, os.path.getsize(zip_file) / 1e6))
if shutil.which("strace"):
    for f in os.listdir(ours_dir): os.remove(os.path.join(ours_dir, f))
    print("zip -> SQL futex calls: Halvora %d, 7z x -so %d" %
          (futex_calls([convert, "4", "0", zip_file, ours_dir]),
           futex_calls(["sh", "-c", "7z x -so '%s' > '%s/zip.sql'" % (zip_file, shell_dir)])))
print("%-12s %10s %10s %14s %12s" % ("conversion", "Halvora s", "shell s", "shell/Halvora", "peak RSS MB"))
for name, o, s, rss in rows:
    print("%-12s %10.2f %10.2f %14.3f %12.1f" % (name, o, s, s / o, rss / 1024))
PY

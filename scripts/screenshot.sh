#!/bin/bash
# Starts the manager under Xvfb (1280x800) on a sample data folder (a catalogue
# with one server and two backup jobs, settings at their defaults) and saves a
# PNG of its main window. Usage: scripts/screenshot.sh [OUT.png]
# (default docs/main-window.png). The converter's window, after a real conversion of
# sample backups and a "Test Backup", goes beside it as converter-window.png.
# Look at the pictures: real text, nothing clipped.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/main-window.png}")
bash scripts/install-deps.sh
build=build/shot
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORA_TESTS=ON >/dev/null
echo "== Building (compiler output in $build/build.log)"
if ! cmake --build $build --parallel "$(nproc)" --target Halvora HalvoraRunner HalvoraRecast window_shot converter_shot >$build/build.log 2>&1; then
  tail -n 40 $build/build.log
  exit 1
fi
source scripts/sandbox.sh
MYSQL_PORT=3306   # rows only: no server is started for a picture

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$SANDBOX"
}
trap cleanup EXIT

echo "== Sample data folder in $DATA_FOLDER"
sandbox_catalog "$PWD/$build/bin/HalvoraRunner"
sandbox_server "Local MariaDB" >/dev/null
sandbox_job "Nightly shop" "Local MariaDB" "$SANDBOX/backups" shop 2 0 0 "" >/dev/null
sandbox_job "Weekly archive" "Local MariaDB" "$SANDBOX/backups" shop,crm 0 1 1 "sample-key" >/dev/null
export XDG_RUNTIME_DIR=$SANDBOX/run
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

display=:$((90 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -br -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display QT_QPA_PLATFORM=xcb
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

echo "== Starting the manager on $display"
"$PWD/$build/bin/Halvora" &
pids+=($!)
mkdir -p "$(dirname "$out")"
"$PWD/$build/tests/bin/window_shot" "$out" 30

echo "== Drawing the converter"
"$PWD/$build/tests/bin/converter_shot" "$(dirname "$out")/converter-window.png"

# The backup page and each tab of the backup job editor, with a throwaway server
# behind "Local MariaDB" so the editor's database tree is real, and a report of
# the first job in the page's message pane.
echo "== Drawing the backup page and the backup job editor"
cmake --build $build --parallel "$(nproc)" --target backup_editor_shot >>$build/build.log 2>&1
sandbox_start
trap 'sandbox_stop; cleanup' EXIT
sandbox_sql "create database if not exists shop; create table if not exists shop.orders (id int primary key);
             create table if not exists shop.customers (id int primary key);
             create database if not exists crm; create table if not exists crm.contacts (id int primary key);"
$PY - "$CATALOG" "$MYSQL_PORT" "$DATA_FOLDER" <<'PY'
import sqlite3, sys, os
db = sqlite3.connect(sys.argv[1])
db.execute("update tblserver set port=?", (int(sys.argv[2]),))
db.execute("insert into tbljobreport (jobid, jobname, filename, jobtype, creation_time, jobstate)"
           " values (2, 'Weekly archive', 'Backup_sample.log', 0, '2024-05-06 07:08:09', 0)")
db.execute("update tbljob set lastruntime='2024-05-06 07:08:09', lastrunstate=0 where id=2")
db.commit()
os.makedirs(os.path.join(sys.argv[3], "Reports"), exist_ok=True)
with open(os.path.join(sys.argv[3], "Reports", "Backup_sample.log"), "w", newline="") as f:
    f.write("0 [2024-05-06 07:08:09] : Job [Weekly archive] started.\r\n"
            "1 [2024-05-06 07:08:10] : Backing up database `shop` ...\r\n"
            "2 [2024-05-06 07:08:11] : mysqldump: Got error: 1045 (sample of an error line)\r\n"
            "0 [2024-05-06 07:08:12] : Job Status : [Succeeded]\r\n")
PY
"$PWD/$build/tests/bin/backup_editor_shot" "$(dirname "$out")" 2

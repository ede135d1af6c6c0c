#!/bin/bash
# Starts the manager under Xvfb (1280x800) on a sample data folder (a catalogue
# with one server and two backup jobs, settings at their defaults) and saves a
# PNG of its main window. Usage: scripts/screenshot.sh [OUT.png]
# (default docs/main-window.png). Look at the picture: real text, nothing clipped.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/main-window.png}")
bash scripts/install-deps.sh
build=build/shot
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORA_TESTS=ON >/dev/null
echo "== Building (compiler output in $build/build.log)"
if ! cmake --build $build --parallel "$(nproc)" --target Halvora HalvoraRunner window_shot >$build/build.log 2>&1; then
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

# The restore page and each tab of the restore job editor, on backups recorded
# in the catalogue (the editor reads only the catalogue) and a restore job with
# a report.
echo "== Drawing the restore page and the restore job editor"
cmake --build $build --parallel "$(nproc)" --target restore_editor_shot >>$build/build.log 2>&1
restore_job=$($PY - "$CATALOG" "$DATA_FOLDER" "$SANDBOX/backups" <<'PY'
import sqlite3, sys, os
catalog, data, folder = sys.argv[1:]
os.makedirs(folder, exist_ok=True)
db = sqlite3.connect(catalog)
def backup(level, dbname, table, created, name, size):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(b"-" * size)
    cur = db.execute("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, tablename,"
                     " backupname, creationtime, backup_format, isok, outputfiletype)"
                     " values (1, 'Nightly shop', ?, 0, 'Local MariaDB', ?, ?, ?, ?, 3, 1, 0)",
                     (level, dbname, table, path, created))
    return cur.lastrowid
backup(0, "shop", "", "2024-05-06 02:00:00", "Local MariaDB_shop__2024_05_06_02_00_00.7z", 1843200)
chosen = backup(0, "shop", "", "2024-05-05 02:00:00", "Local MariaDB_shop__2024_05_05_02_00_00.7z", 1838112)
backup(0, "crm", "", "2024-05-06 02:00:00", "Local MariaDB_crm__2024_05_06_02_00_00.7z", 40960)
backup(1, "shop", "orders", "2024-05-06 03:00:00", "Local MariaDB_shop_orders_2024_05_06_03_00_00.7z", 524288)
backup(1, "shop", "customers", "2024-05-06 03:00:00", "Local MariaDB_shop_customers_2024_05_06_03_00_00.7z", 65536)
chosen_path = os.path.join(folder, "Local MariaDB_shop__2024_05_05_02_00_00.7z")
xml = ('<?xml version="1.0"?>\r\n<restore><restore_shop><backuplevel>0</backuplevel><servername>Local MariaDB'
       '</servername><dbname>shop</dbname><charset>UTF-8 Unicode</charset><target_server>Local MariaDB'
       '</target_server><target_dbname>shop_restored</target_dbname><overwrite>1</overwrite>'
       '<backup_selection>1</backup_selection><backupset>' + chosen_path + '</backupset><backup_id>'
       + str(chosen) + '</backup_id></restore_shop></restore>\r\n')
cur = db.execute("insert into tbljob (jobtype, jobname, description, resbackups, databases, descryptpwdlist,"
                 " use_schedule, useemail, mailsubject, lastruntime, lastrunstate)"
                 " values (1, 'Restore shop', 'Yesterday''s shop into shop_restored', ?, '[Local MariaDB->shop]',"
                 " 'sample-key\r\nolder-key\r\n', 0, 0, '<default>', '2024-05-06 07:30:00', 0)", (xml,))
job = cur.lastrowid
db.execute("insert into tbljob (jobtype, jobname, databases, lastruntime, lastrunstate)"
           " values (1, 'Restore crm tables', '[Local MariaDB->crm]', '2024-05-04 21:00:00', 2)")
db.execute("insert into tbljobreport (jobid, jobname, filename, jobtype, creation_time, jobstate)"
           " values (?, 'Restore shop', 'Restore_sample.log', 1, '2024-05-06 07:30:00', 0)", (job,))
db.commit()
os.makedirs(os.path.join(data, "Reports"), exist_ok=True)
with open(os.path.join(data, "Reports", "Restore_sample.log"), "w", newline="") as f:
    f.write("0 [2024-05-06 07:30:00] : Preparing ... ...\r\n"
            "1 [2024-05-06 07:30:00] : MySQL Server : 10.11.6-MariaDB-0+deb12u1\r\n"
            "0 [2024-05-06 07:30:01] : Restoring [shop_restored] ....\r\n"
            "0 [2024-05-06 07:30:01] : Backup : " + chosen_path + "\r\n"
            "0 [2024-05-06 07:30:09] : OK, bytes written : 9,411,027\r\n"
            "0 [2024-05-06 07:30:09] : Job Status : [Succeeded]\r\n")
print(job)
PY
)
"$PWD/$build/tests/bin/restore_editor_shot" "$(dirname "$out")" "$restore_job"

#!/bin/bash
# Starts the manager under Xvfb (1280x800) on a sample data folder (a catalogue
# with one server and two backup jobs, settings at their defaults) and saves a
# PNG of its main window; then the converter's window after a real conversion
# and a "Test Backup"; the backup and restore pages and their editors' tabs, and
# the synchronisation editor's;
# and, on sample job reports and backups, the Job Report, Manage Backup and
# Import Backup pages and their dialogs; and every page in a window of 800 x 600.
# Usage: scripts/screenshot.sh [OUT.png] [PAGES_DIR]
# (defaults docs/main-window.png and build/shot/pages). Look at the pictures:
# real text, nothing clipped.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/main-window.png}")
pages=$(realpath -m "${2:-build/shot/pages}")
bash scripts/install-deps.sh
build=${HALVORA_SHOT_BUILD:-build/shot}
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORA_TESTS=ON >/dev/null
echo "== Building (compiler output in $build/build.log)"
if ! cmake --build $build --parallel "$(nproc)" --target Halvora HalvoraRunner HalvoraRecast window_shot converter_shot page_shots >$build/build.log 2>&1; then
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

# Each tab of the synchronisation job editor, on a job whose source server is the
# same throwaway server, so its tree is real.
echo "== Drawing the synchronisation job editor"
cmake --build $build --parallel "$(nproc)" --target sync_editor_shot >>$build/build.log 2>&1
sync_job=$($PY - "$CATALOG" "$SANDBOX/backups" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
xml = ('<?xml version="1.0"?><sync><server><name>Local MariaDB</name></server><target><name>Local MariaDB'
       '</name></target><overwrite><value>1</value></overwrite><version><value>1</value></version><selection>'
       '<sync_shop><backuplevel>0</backuplevel><dbname>shop</dbname><target_dbname>shop_mirror</target_dbname>'
       '</sync_shop></selection></sync>')
cur = db.execute("insert into tbljob (jobtype, jobname, description, resbackups, servername, databases, isexclude,"
                 " usefilter, contenttype, defcharset, syncmode, backuppath, backup_format, namerule, backupoptions,"
                 " use_schedule, useemail, mailsubject) values (2, 'Mirror shop', 'shop into shop_mirror', ?,"
                 " 'Local MariaDB', '[Local MariaDB->shop]', 0, 0, 2, '<Default>', 0, ?, 3,"
                 " '0[server]_[database]_[table]_[datetime]', '17412 8 4096', 0, 0, '<default>')",
                 (xml, sys.argv[2]))
db.commit()
print(cur.lastrowid)
PY
)
"$PWD/$build/tests/bin/sync_editor_shot" "$(dirname "$out")" "$sync_job"
kill "${pids[-1]}" 2>/dev/null || true
wait "${pids[-1]}" 2>/dev/null || true

echo "== Sample reports and backups for the pages"
mkdir -p "$DATA_FOLDER/Reports" "$SANDBOX/backups" "$SANDBOX/import"
$PY - "$CATALOG" "$DATA_FOLDER/Reports" "$SANDBOX/backups" <<'PY'
import sqlite3, sys, os
catalog, reports, backups = sys.argv[1:4]
db = sqlite3.connect(catalog)
runs = [("Nightly shop", 0, "2026-12-01 02:00:05", 0), ("Weekly archive", 0, "2026-12-06 03:00:00", 1),
        ("Restore shop", 1, "2026-12-07 10:15:00", 2), ("Mirror crm", 2, "2026-12-08 22:30:00", 3)]
for name, jobtype, created, state in runs:
    file = name.replace(" ", "_") + "_[" + created.replace("-", "_").replace(" ", "_").replace(":", "_") + "].log"
    with open(os.path.join(reports, file), "w") as f:
        f.write("0 [%s] : ============================= Job Begin ===========================\r\n" % created)
        f.write("0 [%s] : Job Name : %s\r\n" % (created, name))
        f.write("1 [%s] : MySQL Server : 10.11.19-MariaDB-0+deb12u1\r\n" % created)
        f.write("2 [%s] : mysqldump: Got error: 1045: <b>Access denied</b> for user 'backup'\r\n" % created)
        f.write("0 [%s] : ============================= Job End =============================\r\n" % created)
    db.execute("insert into tbljobreport (jobid, jobname, filename, jobtype, creation_time, jobstate) "
               "values (1, ?, ?, ?, ?, ?)", (name, file, jobtype, created, state))
rows = [(0, "Local MariaDB", "shop", "", 1), (0, "Local MariaDB", "shop", "", 1), (0, "Local MariaDB", "shop", "", 0),
        (0, "Local MariaDB", "crm", "", 1), (1, "Local MariaDB", "shop", "orders", 1),
        (1, "Local MariaDB", "shop", "customers", 1)]
for i, (level, server, dbname, table, ok) in enumerate(rows):
    path = os.path.join(backups, "%s_%s%s_[2026_12_0%d_02_00_00].sql" % (server.replace(" ", "_"), dbname,
                                                                      "_" + table if table else "", i + 1))
    with open(path, "w") as f:
        f.write("-- dump\n" * (1000 * (i + 1)))
    db.execute("insert into tblbackups (jobid, jobname, backuplevel, jobtype, servername, dbname, tablename, "
               "backupname, creationtime, backup_format, isok) values (1, 'Nightly shop', ?, 0, ?, ?, ?, ?, ?, 1, ?)",
               (level, server, dbname, table, path, "2026-12-0%d 02:00:00" % (i + 1), ok))
db.commit()
PY
imports=("$SANDBOX/import/[Local MariaDB][shop][2026_12_01_02_00_00].sql.7z"
         "$SANDBOX/import/[Local MariaDB][shop][orders][2026_12_01].sql.gz"
         "$SANDBOX/import/shop-monday.zip")
for f in "${imports[@]}"; do head -c 4096 /dev/urandom > "$f"; done

echo "== Pages and dialogs into $pages"
"$PWD/$build/tests/bin/page_shots" "$pages" "${imports[@]}"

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

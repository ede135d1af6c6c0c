#!/bin/bash
# Shared by the demo and the benchmark: a throwaway MariaDB server on a free
# loopback port and a Halvora data folder, both inside one temporary folder.
# Source it, then call sandbox_start; sandbox_stop runs on exit.

SANDBOX=$(mktemp -d /tmp/halvora-sandbox.XXXXXX)
SANDBOX_DB=$SANDBOX/mariadb
export ALLUSERSPROFILE=$SANDBOX/profile
DATA_FOLDER=$ALLUSERSPROFILE/Velmar/Halvora
CATALOG=$DATA_FOLDER/catalog.dat
PY=/usr/bin/python3

sandbox_stop() {
  if [ -f "$SANDBOX_DB/p" ]; then
    local pid
    pid=$(cat "$SANDBOX_DB/p")
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$SANDBOX"
}

sandbox_start() {
  trap sandbox_stop EXIT
  mkdir -p "$SANDBOX_DB" "$ALLUSERSPROFILE"
  MYSQL_PORT=$($PY -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  mariadb-install-db --no-defaults --user=root --datadir="$SANDBOX_DB/data" \
    --auth-root-authentication-method=normal --skip-test-db >"$SANDBOX_DB/install.log" 2>&1
  setsid mariadbd --no-defaults --user=root --datadir="$SANDBOX_DB/data" --socket="$SANDBOX_DB/s" \
    --pid-file="$SANDBOX_DB/p" --port="$MYSQL_PORT" --bind-address=127.0.0.1 --skip-networking=0 \
    --log-error="$SANDBOX_DB/err" --innodb-buffer-pool-size=512M </dev/null >/dev/null 2>&1 &
  for _ in $(seq 1 300); do
    mariadb-admin --no-defaults --socket="$SANDBOX_DB/s" -uroot ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  sandbox_sql "create user 'backup'@'127.0.0.1' identified by 'demo pass\"word';
               grant all on *.* to 'backup'@'127.0.0.1';"
}

# sandbox_sql SQL [DATABASE]: as the server's root user over its socket.
sandbox_sql() {
  mariadb --no-defaults --socket="$SANDBOX_DB/s" -uroot ${2:+"$2"} -e "$1"
}
sandbox_mysql() {
  mariadb --no-defaults --socket="$SANDBOX_DB/s" -uroot "$@"
}

# The catalogue is created by the agent itself on its first opening; a run for a
# job that does not exist does just that, and its report is cleared again.
sandbox_catalog() {
  local runner=$1
  "$runner" "jobid=0" >/dev/null 2>&1 || true
  $PY - "$CATALOG" <<'PY'
import sqlite3, sys, glob, os
db = sqlite3.connect(sys.argv[1])
db.execute("delete from tbljobreport")
db.commit()
for f in glob.glob(os.path.join(os.path.dirname(sys.argv[1]), "Reports", "*")):
    os.remove(f)
PY
}

# sandbox_server NAME
sandbox_server() {
  $PY - "$CATALOG" "$1" "$MYSQL_PORT" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("insert into tblserver (servername, dbhost, port, dbuser, dbpwd, sslconn) values (?,?,?,?,?,0)",
           (sys.argv[2], "127.0.0.1", int(sys.argv[3]), "backup", 'demo pass"word'))
db.commit()
PY
}

# sandbox_job NAME SERVER FOLDER DATABASES FORMAT COMPRESS ENCRYPT KEY -> prints the job id
sandbox_job() {
  $PY - "$CATALOG" "$@" <<'PY'
import sqlite3, sys
_, catalog, name, server, folder, databases, fmt, compress, encrypt, key = sys.argv
db = sqlite3.connect(catalog)
cur = db.execute(
    "insert into tbljob (jobname, jobtype, outputfiletype, backup_format, defcharset, contenttype, namerule,"
    " iscompress, compresslevel, encryptbackup, encrytionkey, purebackup, expiredperiod, periodunit,"
    " backuppath, servername, backupoptions, databases, use_schedule, isexclude, usefilter, tablelevel)"
    " values (?, 0, 0, ?, '<Default>', 2, '0[server]_[database]_[table]_[datetime]', ?, 6, ?, ?, 1, 30, 2,"
    " ?, ?, '17412 8 4096', ?, 0, 0, 0, 0)",
    (name, int(fmt), int(compress), int(encrypt), key, folder, server,
     "".join(d + "\r\n" for d in databases.split(","))))
db.commit()
print(cur.lastrowid)
PY
}

# Prints the catalogue's rows of one table.
sandbox_rows() {
  $PY - "$CATALOG" "$1" "${2:-}" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
cols = sys.argv[3] or "*"
cur = db.execute("select %s from %s order by id" % (cols, sys.argv[2]))
names = [d[0] for d in cur.description]
print("  " + " | ".join(names))
for row in cur:
    print("  " + " | ".join("" if v is None else str(v) for v in row))
PY
}

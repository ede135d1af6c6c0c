#!/bin/bash
# Installs what is needed, builds the programs and runs the main job for real:
# a throwaway MariaDB with a small sample database, a server and two backup jobs
# (gzip, and an encrypted compressed backup set) in a temporary data folder, the
# agent `HalvoraRunner jobid=N`, then the files, the job report and the catalogue
# rows it produced, and restores of both backups checked against the source.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORA_TESTS=OFF >/dev/null
echo "== Building (compiler output in build/release/build.log)"
if ! cmake --build build/release --parallel "$(nproc)" >build/release/build.log 2>&1; then
  tail -n 40 build/release/build.log
  exit 1
fi
RUNNER=$PWD/build/release/bin/HalvoraRunner
source scripts/sandbox.sh

echo "== Starting a private MariaDB server"
sandbox_start
sandbox_sql "create database demo_shop"
sandbox_mysql demo_shop <<'SQL'
create table customers (id int primary key auto_increment, name varchar(80), note text);
create table orders (id int primary key auto_increment, customer_id int, total decimal(10,2),
                     placed datetime, key (customer_id));
insert into customers (name, note) values
  ('Ada', 'first customer'), ('O''Brien', 'quote in name'), ('Zoë', 'non-ASCII: ü é ß'),
  ('Back\\slash', NULL);
insert into orders (customer_id, total, placed)
  select 1 + seq % 4, seq * 1.25, '2024-01-01' + interval seq minute from seq_1_to_5000;
create view big_orders as select * from orders where total > 5000;
SQL
echo "   server on 127.0.0.1:$MYSQL_PORT, database demo_shop (customers, orders, a view)"

echo "== Defining a server and two backup jobs in $DATA_FOLDER"
sandbox_catalog "$RUNNER"
sandbox_server demo
BACKUPS=$SANDBOX/backups
gz_job=$(sandbox_job "Nightly gzip" demo "$BACKUPS/gzip" demo_shop 2 0 0 "")
set_job=$(sandbox_job "Encrypted set" demo "$BACKUPS/set" demo_shop 0 1 1 "demo-secret-key!")

for id in "$gz_job" "$set_job"; do
  echo "== Running: HalvoraRunner jobid=$id"
  "$RUNNER" "jobid=$id"
done

echo "== Backup files"
find "$BACKUPS" -type f -printf '  %P  %s bytes\n' | sort

echo "== Job reports (the agent's log of each run)"
for f in "$DATA_FOLDER"/Reports/*.log; do
  echo "-- $(basename "$f")"
  sed 's/^/  /' "$f"
done

echo "== Catalogue rows"
echo "tbljob:"
sandbox_rows tbljob "id, jobname, backup_format, lastrunstate, lastruntime"
echo "tblbackups:"
sandbox_rows tblbackups "id, jobid, dbname, tablename, backuplevel, backup_format, isok, creationtime, backupname"
echo "tbljobreport:"
sandbox_rows tbljobreport

echo "== Restoring the gzip backup with gzip and mysql into demo_restored"
sandbox_sql "create database demo_restored"
gzip -dc "$BACKUPS"/gzip/*.sql.gz | sandbox_mysql demo_restored

echo "== Reading the encrypted set back with tar, openssl and gzip into demo_from_set"
set_file=$(find "$BACKUPS/set" -name '*.bak' | head -n 1)
# A set ends with one zero record, which GNU tar remarks on; the data is whole.
member=$(tar tf "$set_file" --warning=no-alone-zero-block | sed -n 2p)
key_hex=$(printf '%s' "demo-secret-key!" | od -An -tx1 | tr -d ' \n')
sandbox_sql "create database demo_from_set"
tar xOf "$set_file" --warning=no-alone-zero-block "$member" | openssl enc -d -aes-128-ecb -nopad -K "$key_hex" | gzip -dc | sandbox_mysql demo_from_set

checksums() { sandbox_sql 'checksum table customers, orders' "$1" | tail -n +2 | awk '{printf "%s ", $2}'; }
echo "   source:   $(checksums demo_shop)"
echo "   gzip:     $(checksums demo_restored)"
echo "   set:      $(checksums demo_from_set)"
[ "$(checksums demo_shop)" = "$(checksums demo_restored)" ] && [ "$(checksums demo_shop)" = "$(checksums demo_from_set)" ]
echo "   both backups restore to the source's data"

echo "== Stopping the server and removing the temporary folder"

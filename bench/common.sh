#!/bin/bash
# Shared by the benchmarks: a release build of the agent, a throwaway server (see
# scripts/sandbox.sh) holding bench.events with the given number of rows, and an
# option file with the backup user's password for the shell's tools.
# Source it from the repository's root, then call bench_start ROWS.
source scripts/sandbox.sh

# A database of its own holding the table events with the given number of rows,
# about 175 bytes of dump each.
bench_events() {
  local database=$1 rows=$2
  sandbox_sql "create database $database"
  sandbox_mysql "$database" <<SQL
create table events (id bigint primary key, account int, kind varchar(16), amount decimal(12,2),
                     happened datetime, payload varchar(160)) engine=InnoDB;
insert into events
  select seq, seq % 9973, elt(1 + seq % 5, 'deposit', 'withdraw', 'fee', 'refund', 'transfer'),
         (seq % 100000) / 7, '2020-01-01' + interval seq second,
         concat(md5(seq), ' ', sha1(seq), ' note ', seq % 1000, ' ', md5(seq * 7))
  from seq_1_to_$rows;
SQL
}

bench_start() {
  local rows=$1
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORA_TESTS=OFF >/dev/null
  cmake --build build/release --parallel "$(nproc)" --target HalvoraRunner >/dev/null
  RUNNER=$PWD/build/release/bin/HalvoraRunner
  sandbox_start

  echo "== Generating $rows rows"
  bench_events bench "$rows"

  CNF=$SANDBOX/client.cnf
  printf '[client]\npassword="demo pass\\"word"\n' > "$CNF"
  chmod 600 "$CNF"
}

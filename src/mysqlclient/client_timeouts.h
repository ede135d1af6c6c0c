#pragma once
// How long the programs wait on a MySQL server, in seconds where the name does not
// say milliseconds. A connect timeout covers the connection, the server's greeting
// and the login; a read timeout each wait of a call that only reads (version,
// privileges, lists). Statements that change a server (create, drop) have none: a
// big drop, or one that waits on a lock, takes as long as it takes, and only a
// stop ends it.

// The manager's windows, where a user waits: a silent server is reported well
// within 10 s; a server that has answered may take longer over each reply.
inline constexpr unsigned kManagerConnectTimeout = 8;
inline constexpr unsigned kManagerReadTimeout = 60;

// The agent and the tools it starts. Above the server's own 10 s for a client's
// handshake, so a busy server that is slow to accept still gets more time than it
// gives; far below the next run of any schedule, so a silent server fails a run
// instead of holding it and every run after it.
inline constexpr unsigned kAgentConnectTimeout = 15;
inline constexpr unsigned kAgentReadTimeout = 60;
// How long a dump tool may say nothing before the agent asks its server whether
// it answers at all: `mysqldump` takes no connect timeout of its own (the `mysql`
// tool is given the agent's).
inline constexpr int kDumpQuietMs = 2000;

// The second connection that ends a statement a stop left waiting on the server,
// and how long it watches the statement's session go: a stop ends the run within
// a few seconds even then.
inline constexpr unsigned kStopConnectTimeout = 5;
inline constexpr unsigned kStopReadTimeout = 5;
inline constexpr unsigned kStopWatchMs = 3000;

#pragma once
// Children that run in a process group of their own, so that a signal meant for
// their parent's group (a terminal's Ctrl-C or hang-up) never reaches them, and
// that are ended as a whole.
#include <sys/types.h>

// Sends SIGKILL to the group led by `leader`; the leader must not have been reaped.
void end_process_group(pid_t leader);

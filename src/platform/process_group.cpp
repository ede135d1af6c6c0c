/*
 * Ends a child's whole process group: kill with the negated leader pid signals every member.
 */
#include "platform/process_group.h"

#include <csignal>

void end_process_group(pid_t leader)
{
    if (leader > 0) ::kill(-leader, SIGKILL);
}

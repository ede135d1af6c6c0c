/*
 * The single definition of the shared job byte counter, zero at process start.
 */
#include "agent/job_bytes.h"

std::atomic<int64_t> g_job_bytes{0};

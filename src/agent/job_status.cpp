/*
 * Maps a run's status code to the words used in the mail and to the bracketed mark used in the job
 * log.
 */
#include "agent/job_status.h"

std::string job_status_text(int status)
{
    switch (status) {
    case JOB_STATE_PARTLY: return "Some of database succeeded.";
    case JOB_STATE_FAILED: return "Failed";
    case JOB_STATE_CANCELED: return "Canceled";
    // Every other code, succeeded included, reads as "Succeeded".
    default: return "Succeeded";
    }
}

std::string job_status_mark(int status)
{
    switch (status) {
    case JOB_STATE_PARTLY: return "[No all succeeded.]";
    case JOB_STATE_FAILED: return "[Failed]";
    case JOB_STATE_CANCELED: return "[Canceled]";
    default: return "[Succeeded]";
    }
}

/*
 * Sends the scheduler's trace entries to the shared file log named HalvoraClock, which is written
 * in the service style.
 */
#pragma once
// The service's own trace file, "<data folder>/Log/HalvoraClock.log".
#include "backupset/trace_log.h"
#include "scheduler/service_host.h"

class CFileLog : public CAgentFileLog, public ServiceLogSink {
public:
    CFileLog() : CAgentFileLog("HalvoraClock", TraceLogStyle::Service) {}
    void Entry(const char* source_file, int line, const std::string& text) override
    {
        WriteEntry(source_file, line, text);
    }
};

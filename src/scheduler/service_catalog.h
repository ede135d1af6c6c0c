#pragma once
// The service's connection to catalog.dat: reads the scheduled jobs and writes
// their next run times.
#include <string>

#include "scheduler/service_host.h"

struct sqlite3;

class ServiceCatalog : public ScheduleCatalog {
public:
    explicit ServiceCatalog(std::string path);
    ~ServiceCatalog() override;

    bool Connect(std::string& error) override;
    void Disconnect() override;
    bool Connected() const override { return db_ != nullptr; }
    bool QuerySchedules(std::vector<ScheduleRow>& rows, std::string& error) override;
    bool UpdateNextRunTime(int32_t jobid, const std::string& text, std::string& error) override;

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

#pragma once
// The service's connection to catalog.dat: created and upgraded by the shared
// ladder like every program's, then read for the scheduled jobs and written
// with their next run times.
#include <chrono>
#include <string>

#include "platform/sqlite_db.h"
#include "scheduler/service_host.h"

class ServiceCatalog : public ScheduleCatalog {
public:
    // Another program's hold is waited for this long at most; the service tries again later.
    static constexpr std::chrono::milliseconds kBusyWait{200};

    explicit ServiceCatalog(std::string path);

    // On failure `error` is the whole trace text. Once it has been opened, a
    // catalogue that has gone or been emptied is not made anew.
    bool Connect(std::string& error) override;
    void Disconnect() override { conn_.Close(); }
    bool Connected() const override { return conn_.Connected(); }
    bool QuerySchedules(std::vector<ScheduleRow>& rows, std::string& error) override;
    bool QueryJob(int32_t jobid, ScheduleRow& row, bool& found, std::string& error) override;
    bool UpdateNextRunTime(int32_t jobid, const std::string& text, std::string& error) override;
    bool Busy() const override { return busy_; }
    bool Vanished() const override;

private:
    std::string path_;
    TSqliteConnection conn_;
    bool opened_before_ = false;
    bool busy_ = false;
};

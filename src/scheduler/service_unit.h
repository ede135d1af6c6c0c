#pragma once
// Installs and removes the systemd unit under which the service runs.
#include <string>

inline constexpr const char* kServiceName = "HalvoraSchedulerEngine";
inline constexpr const char* kServiceDescription = "Halvora Scheduler Engine , run schedued backup and restore job.";
inline constexpr const char* kSystemUnitFolder = "/etc/systemd/system";

// $HALVORA_UNIT_FOLDER when set, else the system's unit folder.
std::string service_unit_folder();
std::string service_unit_text(const std::string& program_path);
// Writes the unit; enables it when the folder is the system's and systemctl exists.
bool install_service(const std::string& unit_folder, const std::string& program_path, std::string& message);
bool uninstall_service(const std::string& unit_folder, std::string& message);

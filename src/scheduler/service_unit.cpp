/*
 * Writes and removes the systemd unit for the scheduler service. service_unit_text builds the unit
 * and quotes ExecStart and doubles each % in it. install_service writes a temporary file, sets it
 * to 0644 and renames it into place; it runs daemon-reload and enable only when the folder is the
 * system one and systemctl exists. uninstall_service disables the unit, removes the file and
 * reloads. Every systemctl run waits for the tool to end.
 */
#include "scheduler/service_unit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/process_spawn.h"

namespace {

std::string unitPath(const std::string& folder) { return folder + "/" + kServiceName + ".service"; }

const char* systemctl()
{
    // Only these two fixed paths are tried; a null result makes every caller skip its systemctl
    // steps.
    for (const char* path : {"/usr/bin/systemctl", "/bin/systemctl"})
        if (can_execute(path)) return path;
    return nullptr;
}

bool isSystemFolder(const std::string& folder)
{
    // Both "/etc/systemd/system" and the same path with one trailing slash count; any other
    // spelling counts as a non-system folder.
    return folder == kSystemUnitFolder || folder == std::string(kSystemUnitFolder) + "/";
}

int runSystemctl(std::vector<std::string> args)
{
    const char* tool = systemctl();
    if (!tool) return -1;
    // The tool's own path becomes argv[0], ahead of the subcommand.
    args.insert(args.begin(), tool);
    TSpawnRequest request;
    request.path = tool;
    request.argv = std::move(args);
    int error = 0;
    const pid_t pid = spawn_process(request, error);
    // Gives -1 when the tool is missing or the spawn fails; otherwise it gives whatever
    // wait_process reports for the child.
    return pid < 0 ? -1 : wait_process(pid);
}

// systemd's quoting of one ExecStart word.
std::string quoted(const std::string& word)
{
    std::string out = "\"";
    for (char c : word) {
        // For example, /opt/a"b becomes "/opt/a\"b", with the whole path wrapped in quotes.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string service_unit_folder()
{
    const char* folder = std::getenv("HALVORA_UNIT_FOLDER");
    // An unset or empty variable falls back to the system folder.
    return folder && *folder ? folder : kSystemUnitFolder;
}

std::string service_unit_text(const std::string& program_path)
{
    std::string exec = quoted(program_path);
    // "%" starts a specifier in unit files.
    for (size_t i = 0; (i = exec.find('%', i)) != std::string::npos; i += 2) exec.insert(i, "%");
    return std::string("[Unit]\n") + "Description=" + kServiceDescription + "\n" +
           "After=network.target\n\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" +
           exec +
           "\n"
           // systemctl kill would signal the agents too.
           "ExecReload=/bin/kill -HUP $MAINPID\n"
           "UMask=0007\n"
           // Stopping the service must not kill the agents it started.
           "KillMode=process\n\n"
           "[Install]\n"
           "WantedBy=multi-user.target\n";
}

bool install_service(const std::string& unit_folder, const std::string& program_path, std::string& message)
{
    const std::string path = unitPath(unit_folder);
    // Writing beside the unit and renaming replaces it whole, so a failed write leaves any earlier
    // unit as it was.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << service_unit_text(program_path);
        // Flushed before the check so that a failed write shows in the stream state.
        out.flush();
        if (!out) {
            message = "Failed to write " + path + ": " + std::strerror(errno);
            std::remove(temp.c_str());
            return false;
        }
    }
    // systemd warns on every load about a unit that others may not read, and the
    // programs' umask keeps them out.
    std::error_code mode_error;
    std::filesystem::permissions(temp, std::filesystem::perms(0644), mode_error);
    if (mode_error) {
        message = "Failed to write " + path + ": " + mode_error.message();
        std::remove(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        message = "Failed to write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    if (isSystemFolder(unit_folder) && systemctl()) {
        // The daemon-reload result is ignored; only a failed enable is reported.
        runSystemctl({"daemon-reload"});
        if (runSystemctl({"enable", std::string(kServiceName) + ".service"}) != 0) {
            // The unit file stays in place even though false is returned.
            message = "The service was installed but could not be enabled.";
            return false;
        }
    }
    message = "Service installed successfully";
    return true;
}

bool uninstall_service(const std::string& unit_folder, std::string& message)
{
    const std::string path = unitPath(unit_folder);
    // Disable runs while the unit file still exists, and its result is ignored.
    if (isSystemFolder(unit_folder) && systemctl()) runSystemctl({"disable", std::string(kServiceName) + ".service"});
    // A missing file counts as removed, so uninstalling twice still succeeds.
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
        message = "Failed to remove " + path + ": " + std::strerror(errno);
        return false;
    }
    if (isSystemFolder(unit_folder) && systemctl()) runSystemctl({"daemon-reload"});
    message = "Service uninstalled successfully";
    return true;
}

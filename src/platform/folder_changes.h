#pragma once
// Changes in watched folders, as the system reports them on one descriptor that the
// caller's event loop waits on.
#include <string>
#include <vector>

struct TFolderChange {
    enum class TKind {
        kChanged,     // something in the folder was written, made, moved in or given new rights
        kLost,        // the system dropped changes: any may have happened
        kWatchEnded,  // the folder is gone, or no longer watched
    };
    TKind kind = TKind::kChanged;
    int watch = -1;           // the number Watch() gave the folder
    std::string name;         // what changed in it, when the system names it
    bool new_folder = false;  // a folder was made or moved in under `name`
};

class TFolderChanges {
public:
    TFolderChanges() = default;
    ~TFolderChanges() { Close(); }
    TFolderChanges(const TFolderChanges&) = delete;
    TFolderChanges& operator=(const TFolderChanges&) = delete;

    // Reads never wait. False with errno set.
    bool Open();
    void Close();
    // Readable when changes wait; -1 when not open.
    int Descriptor() const { return fd_; }
    // Watches one folder (not below it): its watch number, which a folder watched
    // again keeps, or -1 with errno set.
    int Watch(const std::string& folder);
    // Appends what waits; false with `failure` set once the stream broke (what came
    // before is appended).
    bool Read(std::vector<TFolderChange>& changes, std::string& failure);

private:
    int fd_ = -1;
};

#pragma once
// What kind of file system a folder lies on, where the other platform asked for
// the type of a drive letter.
#include <string>

// True when the path lies on a network file system (NFS, SMB/CIFS, AFS, Coda,
// 9P, or a FUSE mount such as sshfs): a service running as another user may not
// reach it. False for local file systems and for paths that cannot be examined.
bool is_remote_folder(const std::string& path);

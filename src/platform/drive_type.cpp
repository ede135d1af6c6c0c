#include "platform/drive_type.h"

#include <sys/vfs.h>

#include <cstdint>

bool is_remote_folder(const std::string& path)
{
    struct statfs info {};
    if (path.empty() || ::statfs(path.c_str(), &info) != 0) return false;
    // Magic numbers of linux/magic.h and the file systems' own headers.
    switch (static_cast<uint32_t>(info.f_type)) {
    case 0x6969u:      // NFS
    case 0x517Bu:      // SMB
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
    case 0x5346414Fu:  // AFS
    case 0x73757245u:  // Coda
    case 0x01021997u:  // 9P
    case 0x65735546u:  // FUSE
        return true;
    default: return false;
    }
}

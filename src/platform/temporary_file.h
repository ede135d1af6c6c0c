#pragma once
// A file is written under a temporary name beside its final one and takes the final
// name only when it is whole, so a file cut short never stands under that name. The
// writer holds the temporary file's lock until it is settled, so what a killed
// writer left can be told from a file still being written, and cleared.
#include <string>
#include <vector>

class TTemporaryBeside {
public:
    TTemporaryBeside() = default;
    // Lets go of the lock; the file itself stays where it is.
    ~TTemporaryBeside();
    TTemporaryBeside(const TTemporaryBeside&) = delete;
    TTemporaryBeside& operator=(const TTemporaryBeside&) = delete;

    // Creates a new file "<final_path>.XXXXXX.part" (a letter and five letters or
    // digits at random; the final name is cut when the name would grow too long),
    // exclusively, so never through a link or over another file, with mode 0666 less
    // the umask, and locks it. A descriptor for writing, close-on-exec, which the
    // caller closes; or -1 with errno set.
    int Create(const std::string& final_path);
    const std::string& Path() const { return path_; }
    // After the file took its final name or was removed.
    void Release();

private:
    std::string path_;
    int lock_ = -1;
};

// Removes the temporary files in `folder` (not below it) whose writer is gone and
// whose final name ends in one of `extensions` (or was cut); returns their paths.
// Other files that merely look alike are none of ours.
std::vector<std::string> remove_dead_temporaries(const std::string& folder, const std::vector<std::string>& extensions);

// Writes a new file at `path` holding `data`, whole or not at all: written and
// synced under a private name beside it (mode 0600 until then), given `mode` (the
// umask aside) and linked into place. A file already at `path` stays and counts as
// written, so two first writers agree on one. 0, or the system's error number.
int publish_whole_file(const std::string& path, const char* data, size_t size, unsigned mode);

// Creates a new folder only its owner may enter (mode 0700) in the system's
// temporary folder ($TMPDIR when it is an absolute path, else /tmp), named
// `prefix` and six random letters or digits. Its path, or empty with errno set.
std::string create_private_temporary_folder(const std::string& prefix);

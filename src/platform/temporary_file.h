#pragma once
// A file is written under a temporary name beside its final one and takes the final
// name only when it is whole, so a file cut short never stands under that name.
#include <string>

// Creates a new file "<final_path>.XXXXXX" (six random letters and digits; the
// name is cut to leave room for them when it would grow too long) for
// writing: exclusively, so never through a link or over another file, with mode
// 0666 less the umask, close-on-exec. The descriptor, or -1 with errno set;
// `temp_path` gets the name.
int create_temporary_beside(const std::string& final_path, std::string& temp_path);

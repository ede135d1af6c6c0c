#pragma once
// Texts of the conversion engine's log that its Part does not give.

namespace convtext {

// A file stopped by Cancel: its unfinished target is removed, never kept.
inline constexpr const char* kFileCancelled = "Canceled by user , the unfinished target file is dropped.";

// An archive that needs a password converted without one: the label of the password
// box of both windows that start a conversion.
inline constexpr const char* kEnterPasswords =
    "Please enter passwords if backup  is  encrypted , one password per line .";

}  // namespace convtext

#pragma once
// Texts of the conversion engine's log that its Part does not give.

namespace convtext {

// A file stopped by Cancel: its unfinished target is removed, never kept.
inline constexpr const char* kFileCancelled = "Canceled by user , the unfinished target file is dropped.";

}  // namespace convtext

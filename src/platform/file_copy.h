#pragma once
// A file's content copied between two open descriptors, by the kernel where it can.
#include <functional>

// Copies from `in`'s position to its end into `out`, asking `stop` between pieces.
// 0, ECANCELED when stopped, or the errno of the read or write that failed.
int copy_descriptor_content(int in, int out, const std::function<bool()>& stop);

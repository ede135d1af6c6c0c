/*
 * Sets the process umask to 007, withholding every permission from others.
 */
#include "platform/file_mask.h"

#include <sys/stat.h>

void set_shared_file_mask() { ::umask(007); }

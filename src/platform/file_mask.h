#pragma once
// Every program sets this first, so what it creates is open to the group and closed
// to others, as the shared folders are.
void set_shared_file_mask();

#pragma once
// Qt's X11 platform ends the process with exit(1) when its connection to the X
// server breaks, whatever the program is doing. The warning it writes just before
// is the last moment at which the program is still whole and can close its work.
#include <functional>

// `on_loss` runs once, on the thread that saw the loss (the GUI thread), and should
// end the process itself: when it returns, Qt ends it with exit code 1.
void install_display_loss_handler(std::function<void()> on_loss);

#pragma once
// A program's main window built on a plain widget is offered to assistive tools
// as a filler, a pane inside something else; this offers it as the frame of the
// program, as the desktop's own programs are.
class QWidget;

// Call in the window's constructor, before anything asks for its accessible
// interface.
void offer_as_main_window(QWidget* window);

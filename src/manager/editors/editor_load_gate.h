#pragma once
// What an editor's window allows while it reads its stored row, and after a read
// that failed. The job editors read their job from a timer, after the window
// shows: until then the pages take no input, as the load would replace whatever
// was typed. A read that failed, whole or in part (a schedule or a selection that
// cannot be read), leaves OK disabled for good, so that neither the editor's
// defaults nor a half-loaded job are saved over the stored row.
#include <functional>

class QPushButton;
class QTabWidget;
class QWidget;

class TEditorLoadGate {
public:
    // `pages`: the editor's page control, whose pages wait for the load; null
    // for an editor that reads its row before it shows. `busy`: whether the
    // editor has other work under way that OK must wait for (a server being
    // read, a connection test).
    TEditorLoadGate(QPushButton* ok, QTabWidget* pages, std::function<bool()> busy = {});

    // The row is read later: the pages and OK are off until Finish. `first` is
    // where typing goes after the read (the name), when its page is in front.
    void Begin(QWidget* first = nullptr);
    // The read is over; `read` false when the row, or a part of it, could not be
    // read. The pages take input again.
    void Finish(bool read);

    bool Loading() const { return loading_; }
    bool Failed() const { return failed_; }

    // OK is enabled exactly when nothing is loading, no read failed and the
    // editor is not busy.
    void UpdateOk();

private:
    void EnablePages(bool enabled);

    QPushButton* ok_;
    QTabWidget* pages_;
    QWidget* first_ = nullptr;
    std::function<bool()> busy_;
    bool loading_ = false;
    bool failed_ = false;
};

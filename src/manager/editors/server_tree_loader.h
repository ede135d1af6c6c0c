#pragma once
// Reads a server's databases and tables off the window thread for a panel that
// shows them; the panel hears the reading when it is done.
#include <QObject>
#include <string>

#include "manager/base/server_tree_reader.h"

template <typename T>
class QFutureWatcher;

class TServerTreeLoader : public QObject {
    Q_OBJECT

public:
    explicit TServerTreeLoader(QObject* parent);
    // The watcher goes with the loader, so a reading still under way reports to no one.
    ~TServerTreeLoader() override;

    // False when no server row has that name (the catalogue's own failures are
    // shown by the module). Otherwise the reading has started, and one still
    // under way is no longer heard; Read comes later, never from within.
    bool Start(const std::string& servername);

signals:
    void Read(const TServerTreeRead& read);

private:
    QFutureWatcher<TServerTreeRead>* reading_ = nullptr;
};

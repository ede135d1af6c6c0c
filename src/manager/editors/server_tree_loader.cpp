/*
 * Looks up a server's connection parameters by name and starts a background reading of its
 * databases and tables; the watcher the loader owns emits Read when that reading finishes.
 */
#include "manager/editors/server_tree_loader.h"

#include <QFutureWatcher>

TServerTreeLoader::TServerTreeLoader(QObject* parent) : QObject(parent)
{
    reading_ = new QFutureWatcher<TServerTreeRead>(this);
    connect(reading_, &QFutureWatcherBase::finished, this, [this] { emit Read(reading_->result()); });
}

TServerTreeLoader::~TServerTreeLoader() = default;

bool TServerTreeLoader::Start(const std::string& servername)
{
    MYSQL_CONNECT_PARAM param;
    if (!find_server_param(servername, param)) return false;
    reading_->setFuture(read_server_tree_later(servername, param));
    return true;
}

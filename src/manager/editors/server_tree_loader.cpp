#include "manager/editors/server_tree_loader.h"

#include <QFutureWatcher>

#include "manager/base/tdm.h"

TServerTreeLoader::TServerTreeLoader(QObject* parent) : QObject(parent)
{
    reading_ = new QFutureWatcher<TServerTreeRead>(this);
    connect(reading_, &QFutureWatcherBase::finished, this, [this] { emit Read(reading_->result()); });
}

TServerTreeLoader::~TServerTreeLoader() = default;

bool TServerTreeLoader::Start(const std::string& servername)
{
    MYSQL_CONNECT_PARAM param;
    if (!dm || !find_server_param(*dm, servername, param)) return false;
    reading_->setFuture(read_server_tree_later(servername, param));
    return true;
}

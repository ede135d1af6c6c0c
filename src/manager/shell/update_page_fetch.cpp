/*
 * Fetches one page asynchronously over a single QNetworkReply, with one single-shot timer as the
 * deadline for the whole fetch. Start replaces any running fetch, and readyRead feeds body_
 * through ReadSome. A non-null reply_ is the running state: Abort nulls it, and Fail and Finished
 * do nothing once it is null, so a fetch ends in one outcome.
 */
#include "manager/shell/update_page_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <utility>

#include "manager/base/manager_texts.h"

TUpdatePageFetch::TUpdatePageFetch(QObject* parent)
    : QObject(parent), nam_(new QNetworkAccessManager(this)), deadline_(new QTimer(this))
{
    deadline_->setObjectName("fetchtimer");
    deadline_->setSingleShot(true);
    deadline_->setInterval(kTimeoutMs);
    connect(deadline_, &QTimer::timeout, this, [this] { Fail(mtext::kUpdatePageTimedOut); });
}

TUpdatePageFetch::~TUpdatePageFetch() { Abort(); }

void TUpdatePageFetch::Start(const QUrl& url)
{
    Abort();
    body_.clear();
    QNetworkRequest request(url);
    // Never from https down to http; other schemes are not followed at all.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    reply_ = nam_->get(request);
    // A declared Content-Length over the limit fails before any body arrives.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        bool known = false;
        const qint64 size = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && size > kMaxPageBytes) Fail(mtext::kUpdatePageTooLarge);
    });
    connect(reply_, &QNetworkReply::readyRead, this, &TUpdatePageFetch::ReadSome);
    connect(reply_, &QNetworkReply::finished, this, &TUpdatePageFetch::Finished);
    deadline_->start();
}

void TUpdatePageFetch::Abort()
{
    deadline_->stop();
    if (!reply_) return;
    QNetworkReply* reply = std::exchange(reply_, nullptr);
    // Disconnecting before abort keeps the finished signal that abort raises from reaching
    // Finished.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void TUpdatePageFetch::ReadSome()
{
    if (!reply_) return;
    // One byte past the limit is enough to know the page is too large.
    body_ += reply_->read(kMaxPageBytes + 1 - body_.size());
    if (body_.size() > kMaxPageBytes) Fail(mtext::kUpdatePageTooLarge);
}

void TUpdatePageFetch::Finished()
{
    // The last bytes may come with finished, so they are read first; a size failure there nulls
    // reply_ and this call stops.
    ReadSome();
    if (!reply_) return;
    if (reply_->error() != QNetworkReply::NoError) {
        Fail(reply_->errorString());
        return;
    }
    // The header is read before Abort, which releases the reply.
    const QString content_type = reply_->header(QNetworkRequest::ContentTypeHeader).toString();
    Abort();
    emit Loaded(body_, content_type);
}

void TUpdatePageFetch::Fail(const QString& reason)
{
    if (!reply_) return;
    Abort();
    emit Failed(reason);
}

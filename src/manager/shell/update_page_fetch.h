#pragma once
// Fetches the update page without ever blocking the window thread: at most
// 1 MB, and given up after 10 s in all (connecting included). Exactly one of
// Loaded and Failed follows each Start; nothing follows Abort.
#include <QByteArray>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class TUpdatePageFetch : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaxPageBytes = 1024 * 1024;
    static constexpr int kTimeoutMs = 10000;

    // The deadline timer is the child "fetchtimer".
    explicit TUpdatePageFetch(QObject* parent = nullptr);
    ~TUpdatePageFetch() override;

    void Start(const QUrl& url);
    void Abort();
    bool Running() const { return reply_ != nullptr; }

signals:
    void Loaded(const QByteArray& body, const QString& content_type);
    void Failed(const QString& reason);

private:
    void ReadSome();
    void Finished();
    void Fail(const QString& reason);

    QNetworkAccessManager* nam_;
    QTimer* deadline_;
    QNetworkReply* reply_ = nullptr;
    QByteArray body_;
};

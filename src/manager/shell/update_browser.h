#pragma once
// Shows the update page. A text browser runs no script; on top of that it loads
// nothing the page refers to (no pictures, no style sheets, from the network or
// the disk), and a clicked link goes to the desktop's browser, http and https
// only, resolved against the page's own address.
#include <QTextBrowser>
#include <QUrl>

class TUpdateBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit TUpdateBrowser(QWidget* parent = nullptr);

    // HTML when the server says so (or, without a type, when it looks like it).
    void ShowPage(const QByteArray& body, const QString& content_type, const QUrl& address);
    void ShowBuiltinPage(const QString& html);
    void ShowText(const QString& text);

private:
    void FollowLink(const QUrl& link);

    QUrl address_;
};

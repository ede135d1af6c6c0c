// The update check against a web server on loopback, started inside the test.
#include <gtest/gtest.h>

#include <QDate>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "manager/shell/about_box.h"
#include "manager/shell/get_latest_version.h"
#include "platform/ini_file.h"
#include "platform/qt/desktop_browser.h"
#include "support/window_fixture.h"

using namespace halvora::test;

namespace {

// A small HTTP/1.1 server: records the target of every request and answers as told.
class LoopbackWeb {
public:
    // Answer sends a Content-Length header and the body; Silent records the request but never
    // replies, so only the client's own timer ends the wait; NoLength leaves out Content-Length,
    // so the client can find the body's end only when the connection closes.
    enum class Mode { Answer, Silent, NoLength };

    // Port 0 lets the system pick a free port, which url() reads back. The loop takes every
    // pending connection, because one newConnection signal can stand for several queued sockets.
    // Each socket's readyRead goes to Serve, which may run several times for one request.
    LoopbackWeb()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] { Serve(socket); });
        });
    }

    QString url(const QString& path) const
    {
        return QString("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }

    // The test sets these before the dialog fetches. They are read again for each request, so
    // changing them between cases changes the next answer.
    Mode mode = Mode::Answer;
    QByteArray status = "200 OK";
    QByteArray content_type = "text/html; charset=utf-8";
    QByteArray body;
    // This gets one entry per complete request head, so its size counts the fetches the dialog
    // made. Requests the pane might make for images or style sheets would show up here too.
    std::vector<QString> targets;
    QTcpServer server;

private:
    // A request head can arrive in pieces. Bytes are gathered per socket until the blank line that
    // ends the head. The target is the second space-separated word of the request line, so "GET
    // /update?a=7 HTTP/1.1" records "/update?a=7". Erasing the entry means later bytes on the same
    // socket start a new request.
    void Serve(QTcpSocket* socket)
    {
        QByteArray& request = pending_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        targets.push_back(QString::fromLatin1(request.split(' ').value(1)));
        pending_.erase(socket);
        if (mode == Mode::Silent) return;
        // Because of Connection: close and the disconnect after the write, each response ends with
        // the connection closing. In NoLength mode that close is the only way the client can tell
        // where the body ends.
        QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: " + content_type + "\r\nConnection: close\r\n";
        if (mode == Mode::Answer) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        socket->write(head + "\r\n" + body);
        socket->disconnectFromHost();
    }

    std::map<QTcpSocket*, QByteArray> pending_;
};

// This is the ISO form that the last-check label and the stored "lastcheck" value are compared
// against.
QString today() { return QDate::currentDate().toString("yyyy-MM-dd"); }

// Each test gets a temporary ini file, its own loopback server and a browser handler that records
// URLs instead of opening them. The destructor puts back the handler that was there before, so
// later tests are not affected.
class UpdateCheck : public WindowTest {
protected:
    UpdateCheck()
    {
        previous_ = set_browser_handler([this](const QUrl& url) { opened.push_back(url); });
    }
    ~UpdateCheck() override { set_browser_handler(previous_); }

    std::string ini() const { return dir.file("Halvora.ini"); }
    void set_address(const QString& url) { TIniFile(ini()).WriteString("upgrade", "url", url.toStdString()); }
    static QTextBrowser* browser(QWidget* d) { return child<QTextBrowser>(d, "browser"); }
    static bool showing(QWidget* d, const QString& text) { return browser(d)->toPlainText().contains(text); }
    // The "(none)" default means a key that was never written shows up as a mismatch, not as an
    // empty string.
    std::string stored(const char* key) const { return TIniFile(ini()).ReadString("upgrade", key, "(none)"); }

    // The pane's position of a piece of text, to click it like a user.
    static QPoint where(QTextBrowser* b, const QString& text)
    {
        QTextCursor c = b->document()->find(text);
        EXPECT_FALSE(c.isNull()) << text.toStdString();
        // The cursor moves one character into the match. Its rectangle then lies inside the link's
        // text, not on the boundary before it, where a click might hit the preceding text.
        // cursorRect gives viewport coordinates, which is why the clicks go to the viewport.
        c.setPosition(c.selectionStart() + 1);
        return b->cursorRect(c).center();
    }

    TempDir dir;
    LoopbackWeb web;
    std::vector<QUrl> opened;

private:
    BrowserHandler previous_;
};

TEST_F(UpdateCheck, AsksForAFreshPageShowsItWithoutItsScriptsAndRecordsTheCheck)
{
    // A real picture on disk means that, if the pane resolved file: images, the document resource
    // checked below would be valid.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QUrl local_picture = QUrl::fromLocalFile(QString::fromStdString(dir.file("logo.png")));
    ASSERT_TRUE(picture.save(local_picture.toLocalFile()));
    // The page pulls in a style sheet, a script that writes text and navigates, a picture on the
    // server and the local picture. Only the page itself may be fetched, and none of the rest may
    // show.
    web.body = "<html><head><link rel=stylesheet href='/style.css'>"
               "<script>document.write('SCRIPT RAN'); location.href = 'file:///etc/passwd';</script></head>"
               "<body><h1>Version 9.9 is out</h1><img src='/logo.png'><img src='" +
               local_picture.toEncoded() + "'></body></html>";
    set_address(web.url("/update"));
    Tfgetlatestversion dialog(ini());
    EXPECT_EQ(dialog.objectName(), "fgetlatestversion");
    EXPECT_EQ(dialog.windowTitle(), "Get latest version ");
    // No "lastcheck" value is stored yet, so the label falls back to today's date.
    EXPECT_EQ(child<QLabel>(&dialog, "lblastcheck")->text(), today()) << "no last check stored: today";
    EXPECT_TRUE(child<QRadioButton>(&dialog, "rbweekly")->isChecked());
    dialog.show();

    ASSERT_TRUE(wait_until([&] { return showing(&dialog, "Version 9.9 is out"); }));
    ASSERT_EQ(web.targets.size(), 1u) << "the page's pictures and style sheet are not fetched";
    // The dialog adds "a=<number>" to the stored address, the same form update_request_url
    // produces in the last test. A different query each time keeps any cache from serving an older
    // page.
    EXPECT_TRUE(QRegularExpression("^/update\\?a=\\d+$").match(web.targets[0]).hasMatch())
        << web.targets[0].toStdString();
    EXPECT_FALSE(showing(&dialog, "SCRIPT RAN"));
    EXPECT_FALSE(showing(&dialog, "document.write"));
    EXPECT_FALSE(browser(&dialog)->document()->resource(QTextDocument::ImageResource, local_picture).isValid())
        << "nothing is read from the disk either";
    EXPECT_TRUE(opened.empty());

    QTest::mouseClick(child<QPushButton>(&dialog, "btnclose"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    // Closing records the check: today's date, frequency "1" for the weekly button, and the
    // first-check flag.
    EXPECT_EQ(stored("lastcheck"), today().toStdString());
    EXPECT_EQ(stored("frequency"), "1");
    EXPECT_EQ(stored("firstchecked"), "1");
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(UpdateCheck, LinksOpenInTheDesktopBrowserOnlyForWebAddresses)
{
    // Port 1 is never contacted, because a click only hands the URL to the handler. Only the http,
    // https and relative links are expected to reach it.
    web.body = "<p><a href='http://127.0.0.1:1/download'>PlainLink</a></p>"
               "<p><a href='https://127.0.0.1:1/secure'>SecureLink</a></p>"
               "<p><a href='notes.html'>RelativeLink</a></p>"
               "<p><a href='file:///etc/passwd'>FileLink</a></p>"
               "<p><a href='javascript:alert(1)'>ScriptLink</a></p>"
               "<p><a href='mailto:someone@127.0.0.1'>MailLink</a></p>"
               "<p><a href='ftp://127.0.0.1/x'>FtpLink</a></p>";
    set_address(web.url("/update"));
    Tfgetlatestversion dialog(ini());
    dialog.show();
    // Waiting for the last link's text ensures every link is laid out before the clicks.
    ASSERT_TRUE(wait_until([&] { return showing(&dialog, "FtpLink"); }));

    QTextBrowser* b = browser(&dialog);
    for (const char* link :
         {"PlainLink", "SecureLink", "RelativeLink", "FileLink", "ScriptLink", "MailLink", "FtpLink"})
        QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, where(b, link));

    // "notes.html" is resolved against the page's own address, so it becomes /notes.html on the
    // loopback server.
    const std::vector<QUrl> expected = {QUrl("http://127.0.0.1:1/download"), QUrl("https://127.0.0.1:1/secure"),
                                        QUrl(web.url("/notes.html"))};
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(web.targets.size(), 1u) << "a link is never followed inside the pane";
    EXPECT_TRUE(showing(&dialog, "PlainLink"));
}

// With no "url" key stored, no request is made. The built-in page shows the program's version and
// the ini path, and closing still records the check.
TEST_F(UpdateCheck, WithoutAnAddressTheBuiltinPageShowsTheVersion)
{
    Tfgetlatestversion dialog(ini());
    dialog.show();
    EXPECT_TRUE(showing(&dialog, product_version_text()));
    EXPECT_TRUE(showing(&dialog, QString::fromStdString(ini())));
    QTest::mouseClick(child<QPushButton>(&dialog, "btnclose"), Qt::LeftButton);
    EXPECT_TRUE(web.targets.empty());
    EXPECT_EQ(stored("lastcheck"), today().toStdString());
    EXPECT_EQ(stored("frequency"), "1");
    EXPECT_EQ(stored("firstchecked"), "1");
}

TEST_F(UpdateCheck, AFailedFetchShowsWhyAndStillRecordsTheCheck)
{
    // Listening on port 0 and then closing gives a port that was free a moment ago, where a
    // connect should be refused.
    QTcpServer closed;  // a port that was free a moment ago: nobody listens there
    closed.listen(QHostAddress::LocalHost, 0);
    const QString closed_url = QString("http://127.0.0.1:%1/update").arg(closed.serverPort());
    closed.close();

    struct Case {
        const char* what;
        LoopbackWeb::Mode mode;
        QByteArray status;
        int body_bytes;
        QString address;  // empty: the loopback server
        const char* shown;
    };
    const Case cases[] = {
        {"silent server", LoopbackWeb::Mode::Silent, "200 OK", 0, {}, "No answer within 10 seconds."},
        {"over 1 MB announced", LoopbackWeb::Mode::Answer, "200 OK", 2 << 20, {}, "The page is larger than 1 MB."},
        {"over 1 MB unannounced", LoopbackWeb::Mode::NoLength, "200 OK", 2 << 20, {}, "The page is larger than 1 MB."},
        {"not found", LoopbackWeb::Mode::Answer, "404 Not Found", 10, {}, "could not be loaded"},
        {"closed port", LoopbackWeb::Mode::Answer, "200 OK", 0, closed_url, "refused"},
        {"a local file", LoopbackWeb::Mode::Answer, "200 OK", 0, "file:///etc/hostname",
         "The address is not an http or https address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        web.mode = c.mode;
        web.status = c.status;
        web.body = QByteArray(c.body_bytes, 'x');
        set_address(c.address.isEmpty() ? web.url("/update") : c.address);
        // A frequency of 7 is stored before each case. The expectation after closing is "1",
        // because the dialog starts on weekly whatever was stored.
        TIniFile(ini()).WriteInteger("upgrade", "frequency", 7);

        Tfgetlatestversion dialog(ini());
        auto* timer = child<QTimer>(&dialog, "fetchtimer");
        EXPECT_EQ(timer->interval(), 10000);
        // The dialog's 10-second timer is shortened for the silent case so the test does not wait
        // 10 s. The message checked still names the fixed 10 seconds.
        if (c.mode == LoopbackWeb::Mode::Silent) timer->setInterval(300);
        dialog.show();
        EXPECT_TRUE(wait_until([&] { return showing(&dialog, c.shown); }, 30000))
            << browser(&dialog)->toPlainText().toStdString();
        QTest::mouseClick(child<QPushButton>(&dialog, "btnclose"), Qt::LeftButton);
        EXPECT_EQ(stored("frequency"), "1");
    }
}

TEST_F(UpdateCheck, LastCheckDateAndTheChosenFrequency)
{
    struct Case {
        const char* stored;
        QString shown;
        const char* choose;
        bool by_escape;
        const char* frequency;
    };
    // A stored date with a time keeps only its date part. Text that cannot be read as a date, or
    // an impossible date like February 30, falls back to today. Weekly, monthly and never store 1,
    // 2 and 0, and Escape saves just as the close button does.
    const Case cases[] = {
        {"2024-03-05", "2024-03-05", "rbweekly", false, "1"},
        {"2024/03/05 10:00:00", "2024-03-05", "rbmonthly", false, "2"},
        {"not a date", today(), "rbnever", false, "0"},
        {"2024-02-30", today(), "rbnever", true, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TIniFile(ini()).WriteString("upgrade", "lastcheck", c.stored);
        Tfgetlatestversion dialog(ini());
        EXPECT_EQ(child<QLabel>(&dialog, "lblastcheck")->text(), c.shown);
        // The previous case stored a different frequency, yet weekly is still the starting choice.
        EXPECT_TRUE(child<QRadioButton>(&dialog, "rbweekly")->isChecked()) << "whatever was stored before";
        dialog.show();
        QTest::mouseClick(child<QRadioButton>(&dialog, c.choose), Qt::LeftButton);
        if (c.by_escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>(&dialog, "btnclose"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(stored("frequency"), c.frequency);
        EXPECT_EQ(stored("lastcheck"), today().toStdString());
    }
}

TEST(UpdateRequestUrl, AddsTheTickCountAndRefusesOtherSchemes)
{
    // Spaces around the address are dropped. The tick is added with "?" or, if a query is already
    // there, with "&". Other schemes and addresses without a scheme give an empty URL.
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1/update", "http://127.0.0.1/update?a=123"},
        {" https://127.0.0.1/u.html ", "https://127.0.0.1/u.html?a=123"},
        {"http://127.0.0.1/update?lang=en", "http://127.0.0.1/update?lang=en&a=123"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"127.0.0.1/update", ""},
    };
    for (auto [address, expected] : cases) EXPECT_EQ(update_request_url(address, 123).toString(), expected) << address;
}

}  // namespace

/*
 * Read-only viewer for the update page: a QTextBrowser whose document refuses every resource and
 * whose links go to FollowLink instead of opening in place. address_ remembers where the shown
 * page came from, so relative links resolve against it; the built-in page and plain text clear it.
 */
#include "manager/shell/update_browser.h"

#include <QStringDecoder>

#include "platform/qt/desktop_browser.h"

namespace {

// The document itself reads local files and data addresses when the view gives
// it nothing, so the refusal has to sit here.
class TNoResourceDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

}  // namespace

TUpdateBrowser::TUpdateBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setDocument(new TNoResourceDocument(this));
    // With openLinks off the view stays on the page and anchorClicked reaches FollowLink.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &TUpdateBrowser::FollowLink);
}

void TUpdateBrowser::ShowPage(const QByteArray& body, const QString& content_type, const QUrl& address)
{
    address_ = address;
    const QString type = content_type.toLower();
    // decoderForHtml picks the encoding from a byte order mark or a meta charset; without a valid
    // decoder the body is read as UTF-8.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(body);
    const QString text = decoder.isValid() ? decoder.decode(body) : QString::fromUtf8(body);
    if (type.contains("html") || (type.isEmpty() && Qt::mightBeRichText(text)))
        setHtml(text);
    else
        setPlainText(text);
}

void TUpdateBrowser::ShowBuiltinPage(const QString& html)
{
    address_.clear();
    setHtml(html);
}

void TUpdateBrowser::ShowText(const QString& text)
{
    address_.clear();
    setPlainText(text);
}

void TUpdateBrowser::FollowLink(const QUrl& link)
{
    // A link such as #notes only scrolls within the page.
    if (link.isRelative() && link.path().isEmpty() && link.hasFragment()) {
        scrollToAnchor(link.fragment());
        return;
    }
    open_in_desktop_browser(address_.resolved(link));
}

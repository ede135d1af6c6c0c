#include "platform/qt/message_text.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QTextBoundaryFinder>
#include <QtMath>

TMessageText::TMessageText(const QString& text, QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setAcceptRichText(false);
    setPlainText(text);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentMargin(0);
    // It reads as the box's label: no frame, no scroll bars, the window's colour,
    // selectable by the mouse and no Tab stop.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int TMessageText::heightForWidth(int width) const
{
    const QMargins around = contentsMargins();
    QTextDocument laid;
    laid.setDefaultFont(font());
    laid.setDocumentMargin(0);
    laid.setDefaultTextOption(document()->defaultTextOption());
    laid.setPlainText(toPlainText());
    laid.setTextWidth(qMax(1, width - around.left() - around.right()));
    return qCeil(laid.documentLayout()->documentSize().height()) + around.top() + around.bottom();
}

QSize TMessageText::sizeHint() const { return minimumSizeHint(); }

QSize TMessageText::minimumSizeHint() const
{
    // As wide as its widest line, up to what reads well; a longer line wraps.
    const int widest = fontMetrics().size(0, toPlainText()).width() + 1;
    const int readable = qMin(fontMetrics().averageCharWidth() * 60, screen()->availableGeometry().width() / 2);
    const QMargins around = contentsMargins();
    const int width = qMin(widest, readable) + around.left() + around.right();
    return {width, heightForWidth(width)};
}

bool has_unbroken_run(const QString& text)
{
    constexpr int kLongestRun = 32;  // characters, as a letter and its accents count one
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    int run = 0;
    for (qsizetype from = 0, to = characters.toNextBoundary(); to != -1; from = to, to = characters.toNextBoundary()) {
        breaks.setPosition(from);
        run = breaks.isAtBoundary() ? 1 : run + 1;
        if (run > kLongestRun) return true;
    }
    return false;
}

void copy_text_by_keys(QMessageBox& box)
{
    // QMessageBox copies its text by the keys only on Windows. A selectable text
    // with the focus takes the keys first, for its selection.
    auto* copy = new QShortcut(QKeySequence::Copy, &box);
    copy->setObjectName("copytext");
    QObject::connect(copy, &QShortcut::activated, &box, [&box] { QGuiApplication::clipboard()->setText(box.text()); });
}

void show_text_wrapping_anywhere(QMessageBox& box)
{
    auto* own = box.findChild<QLabel*>("qt_msgbox_label");
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    const int index = own && grid ? grid->indexOf(own) : -1;
    if (index < 0) return;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    auto* shown = new TMessageText(own->text(), &box);
    shown->setObjectName("messagetext");
    shown->setContentsMargins(own->contentsMargins());
    grid->addWidget(shown, row, column, rows, columns);
    own->hide();
}

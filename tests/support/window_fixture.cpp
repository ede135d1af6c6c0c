/*
 * Implements the window-test support: the process-wide application, lookups that fail the test
 * when a control is missing, and two ways of answering dialogs. ScriptedDialogs installs itself as
 * the dialog seam's handler and answers each request from a queue without showing anything.
 * RealMessageBoxes clears the handler so boxes really show; a 5 ms timer running inside each box's
 * modal loop inspects the box, tries copying its text and clicks a queued button. Both restore the
 * previous handler when they die and fail the test for answers never used.
 */
#include "support/window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>

#include "catalog/catalog_error_sink.h"
#include "platform/qt/combo_box_names.h"
#include "platform/qt/guarded_application.h"
#include "platform/qt/object_name_describer.h"

namespace halvora::test {

QApplication& window_app()
{
    // argc and argv are static because QApplication keeps references to them for its whole life.
    static int argc = 1;
    static char name[] = "halvora-window-test";
    static char* argv[] = {name, nullptr};
    // This lambda runs once. The application is created with new and never deleted, so it lives
    // until the process ends and every test shares it.
    static QApplication* app = [] {
        // Set before the application exists, because Qt reads the platform name when it starts;
        // the 0 keeps a value already in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* created = new TGuardedApplication(argc, argv);
        QApplication::setApplicationName("Halvora");
        install_object_name_describer(*created);
        install_combo_box_names();
        return created;
    }();
    return *app;
}

void fail_missing(const QObject* parent, const QString& name, const char* type)
{
    const std::string text = "no " + std::string(type) + " named '" + name.toStdString() + "' below '" +
                             parent->objectName().toStdString() + "'";
    // The failure is recorded before the throw, so the test is marked failed even if the exception
    // is caught on the way.
    ADD_FAILURE() << text;
    throw MissingChild(text);
}

QAction* action(const QObject* root, const QString& text)
{
    // The first match in findChildren order wins. Mnemonic "&" markers are removed and both sides
    // are trimmed, so "&Save " matches "Save".
    for (QAction* a : root->findChildren<QAction*>())
        if (a->text().remove('&').trimmed() == text.trimmed()) return a;
    // fail_missing never returns, so no return statement follows it.
    fail_missing(root, text, "QAction");
}

void shorten_timer(QObject* root, const QString& name, int interval_ms)
{
    child<QTimer>(root, name)->setInterval(interval_ms);
}

QColor line_color(const QTextEdit* edit, int line)
{
    QTextBlock block = edit->document()->findBlockByNumber(line);
    // Only the first fragment of the block is read, so a line in several colours reports the
    // colour at its start.
    return block.begin().fragment().charFormat().foreground().color();
}

// QTest::qWaitFor processes events while it polls the condition, so timers and queued signals run
// in the meantime.
bool wait_until(const std::function<bool()>& condition, int limit_ms) { return QTest::qWaitFor(condition, limit_ms); }

// --- ScriptedDialogs -----------------------------------------------------------

namespace {

// The answer of a cancelled prompt: what Escape would give.
DialogButton cancel_button(DialogButtons offered)
{
    // Tried in this order: a box offering Cancel and No gives Cancel, and one offering only Yes
    // and No gives No.
    for (DialogButton b : {DialogButton::Cancel, DialogButton::No, DialogButton::Abort, DialogButton::Ok})
        if (offered.testFlag(b)) return b;
    return DialogButton::NoButton;
}

}  // namespace

ScriptedDialogs::ScriptedDialogs()
{
    // The handler that set_dialog_handler returns is kept and given back in the destructor, so
    // nested scripts restore one another in reverse order.
    previous_ = set_dialog_handler([this](const DialogRequest& request) { return respond(request); });
}

ScriptedDialogs::~ScriptedDialogs()
{
    set_dialog_handler(std::move(previous_));
    if (!answers_.empty()) ADD_FAILURE() << answers_.size() << " scripted dialog answer(s) never asked for";
}

ScriptedDialogs& ScriptedDialogs::answer(DialogButton button)
{
    Scripted s;
    s.answer.button = button;
    answers_.push_back(s);
    return *this;
}

ScriptedDialogs& ScriptedDialogs::choose(const QString& path)
{
    // An empty path queues an empty list of paths.
    return choose(path.isEmpty() ? QStringList() : QStringList{path});
}

ScriptedDialogs& ScriptedDialogs::choose(const QStringList& paths)
{
    Scripted s;
    s.for_file_dialog = true;
    s.answer.paths = paths;
    answers_.push_back(s);
    return *this;
}

std::vector<std::string> ScriptedDialogs::texts() const
{
    std::vector<std::string> list;
    for (const DialogRequest& r : requests_) list.push_back(r.text.toStdString());
    return list;
}

std::string ScriptedDialogs::last_text() const { return requests_.empty() ? "" : requests_.back().text.toStdString(); }

DialogAnswer ScriptedDialogs::respond(const DialogRequest& request)
{
    // Every request is recorded first, including those answered without the script.
    requests_.push_back(request);
    const bool message = request.is_message_box();
    // A box with nothing to choose is no prompt: it takes no scripted answer.
    if (message && (request.buttons == DialogButton::Ok || request.buttons == DialogButton::NoButton)) {
        DialogAnswer ok;
        ok.button = DialogButton::Ok;
        return ok;
    }
    if (answers_.empty()) {
        ADD_FAILURE() << "unscripted prompt: " << request.text.toStdString();
        DialogAnswer cancelled;
        // An unscripted prompt is answered as cancelled: the button Escape would pick for a
        // message box, NoButton for a file dialog.
        cancelled.button = message ? cancel_button(request.buttons) : DialogButton::NoButton;
        return cancelled;
    }
    Scripted next = answers_.front();
    answers_.pop_front();
    // A queued file choice meeting a message box, or a queued button meeting a file dialog, is a
    // mismatch; the queued answer is still returned after the failure is recorded.
    if (next.for_file_dialog == message)
        ADD_FAILURE() << "scripted " << (next.for_file_dialog ? "file choice" : "button")
                      << " met a different dialog: " << request.text.toStdString();
    else if (message && !request.buttons.testFlag(next.answer.button))
        ADD_FAILURE() << "scripted button is not offered by: " << request.text.toStdString();
    return next.answer;
}

// --- RealMessageBoxes ---------------------------------------------------------

RealMessageBoxes::RealMessageBoxes() : timer_(std::make_unique<QTimer>())
{
    // The empty handler lets the real QMessageBox run, as it does in the programs.
    previous_ = set_dialog_handler({});
    timer_->setInterval(5);
    // The timer fires inside the box's own modal event loop, because exec() keeps processing
    // events; that is how the test reaches a box that blocks its caller.
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { poll(); });
    timer_->start();
}

RealMessageBoxes::~RealMessageBoxes()
{
    timer_->stop();
    set_dialog_handler(std::move(previous_));
    if (!answers_.empty()) ADD_FAILURE() << answers_.size() << " message box answer(s) never asked for";
}

RealMessageBoxes& RealMessageBoxes::answer(QMessageBox::StandardButton button)
{
    answers_.push_back(button);
    return *this;
}

std::vector<std::string> RealMessageBoxes::texts() const
{
    std::vector<std::string> list;
    for (const Shown& s : shown_) list.push_back(s.text.toStdString());
    return list;
}

void RealMessageBoxes::poll()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The "answered" property keeps a box from being handled again when the timer fires before the
    // click has closed it.
    if (!box || !box->isVisible() || box->property("answered").toBool()) return;
    box->setProperty("answered", true);
    // The widget that shows the text: the box's own label, or the text that
    // wraps long runs in its place.
    QWidget* shows = nullptr;
    QString text = box->text();
    Qt::TextFormat format = box->textFormat();
    // Whichever visible widget shows exactly the box's text is taken, with a text edit preferred
    // over a label when both match, and its format is recorded.
    for (QLabel* l : box->findChildren<QLabel*>())
        if (l->isVisible() && l->text() == box->text()) {
            shows = l;
            format = l->textFormat();
        }
    for (QTextEdit* e : box->findChildren<QTextEdit*>())
        if (e->isVisible() && e->toPlainText() == box->text()) {
            shows = e;
            format = Qt::PlainText;
        }
    // whole holds only when the box lies inside the screen's available area, the text widget lies
    // inside the box, and that widget is at least as wide as its minimum size hint and tall enough
    // for its text at its current width.
    const bool whole = shows && box->screen()->availableGeometry().contains(box->frameGeometry()) &&
                       box->rect().contains(QRect(shows->mapTo(box, QPoint(0, 0)), shows->size())) &&
                       shows->minimumSizeHint().width() <= shows->width() &&
                       (!shows->hasHeightForWidth() || shows->heightForWidth(shows->width()) <= shows->height());
    // What a user gets who presses Ctrl+C as the box opens, the focus where the box
    // put it; keys reach the box once it is the active window.
    QTest::qWaitForWindowActive(box);
    // The clipboard is cleared before each copy, so a value left over from earlier cannot pass as
    // copied text.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(box->focusWidget() ? box->focusWidget() : box, QKeySequence::Copy);
    const QString copied_by_keys = QGuiApplication::clipboard()->text();
    // What a user gets who selects the whole text with the mouse and presses Ctrl+C.
    if (auto* label = qobject_cast<QLabel*>(shows)) label->setSelection(0, int(label->text().size()));
    if (auto* edit = qobject_cast<QTextEdit*>(shows)) edit->selectAll();
    QGuiApplication::clipboard()->clear();
    if (shows) QTest::keySequence(shows, QKeySequence::Copy);
    shown_.push_back(
        {text, format, box->standardButtons(), whole, QGuiApplication::clipboard()->text(), copied_by_keys});
    QAbstractButton* button = nullptr;
    if (answers_.empty()) {
        ADD_FAILURE() << "unanswered message box: " << box->text().toStdString();
        // Without a queued answer, the escape button is clicked, or else the first button; a box
        // with no button at all is rejected.
        button = box->escapeButton() ? box->escapeButton() : box->buttons().value(0);
    } else {
        const QMessageBox::StandardButton next = answers_.front();
        answers_.pop_front();
        button = box->button(next);
        if (!button) ADD_FAILURE() << "the box does not offer the answer: " << box->text().toStdString();
    }
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    else
        box->reject();
}

// --- WindowTest ----------------------------------------------------------------

WindowTest::WindowTest() : app(window_app())
{
    // Catalogue errors go to show_message, which reaches the dialog seam, so the scripted dialogs
    // record them like the manager's own messages.
    set_catalog_error_sink([](const std::string& text) { show_message(QString::fromStdString(text)); });
    // The module is created after the member data has set ALLUSERSPROFILE, so its files land in
    // the temporary folder.
    module = std::make_unique<Tdm>();
}

WindowTest::~WindowTest()
{
    // The module goes first, while the sink is still set and the members data and dialogs still
    // exist, so anything it reports while closing reaches the scripted dialogs.
    module.reset();
    set_catalog_error_sink({});
}

}  // namespace halvora::test

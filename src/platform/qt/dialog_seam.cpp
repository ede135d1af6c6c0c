/*
 * Routes every message box and file or folder dialog through one function, run, which hands the
 * request to an installed handler when there is one and otherwise builds the real Qt dialog in
 * run_real. The public helpers only fill a DialogRequest, so a handler sees the same fields the
 * real dialog would use. File choosers read their result from the answer's paths and boxes from
 * its button. The handler sits in a function-local static and is copied on each run.
 */
#include "platform/qt/dialog_seam.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <utility>

#include "platform/qt/message_text.h"

namespace {

// Dialogs belong to the window thread, so the handler needs no lock.
DialogHandler& handler()
{
    // Empty until set_dialog_handler stores one; being a function-local static, it is built on
    // first use whatever order other files start in.
    static DialogHandler current;
    return current;
}

// Only the four kinds with a meaning get an icon; the file kinds never reach a box but are listed
// so the switch names every enumerator, and the last return covers a value outside the enum.
QMessageBox::Icon icon_of(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information: return QMessageBox::Information;
    case DialogKind::Warning: return QMessageBox::Warning;
    case DialogKind::Error: return QMessageBox::Critical;
    case DialogKind::Question: return QMessageBox::Question;
    case DialogKind::Message:
    case DialogKind::OpenFile:
    case DialogKind::OpenFiles:
    case DialogKind::SaveFile:
    case DialogKind::ExistingFolder: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// One table serves both directions, so a button added here is known to qt_button, qt_buttons and
// dialog_button alike.
constexpr std::pair<DialogButton, QMessageBox::StandardButton> kButtons[] = {
    {DialogButton::Ok, QMessageBox::Ok},       {DialogButton::Yes, QMessageBox::Yes},
    {DialogButton::No, QMessageBox::No},       {DialogButton::Cancel, QMessageBox::Cancel},
    {DialogButton::Retry, QMessageBox::Retry}, {DialogButton::Abort, QMessageBox::Abort},
};

QMessageBox::StandardButton qt_button(DialogButton button)
{
    for (const auto& [ours, qt] : kButtons)
        if (ours == button) return qt;
    // NoButton has no entry in the table and so maps to Qt's NoButton.
    return QMessageBox::NoButton;
}

QMessageBox::StandardButtons qt_buttons(DialogButtons buttons)
{
    // Each flag set in `buttons` adds its Qt button: Yes | No gives QMessageBox::Yes |
    // QMessageBox::No.
    QMessageBox::StandardButtons qt = QMessageBox::NoButton;
    for (const auto& [ours, theirs] : kButtons)
        if (buttons.testFlag(ours)) qt |= theirs;
    return qt;
}

// A box offers only the seam's buttons, so every answer has its own.
DialogButton dialog_button(QMessageBox::StandardButton button)
{
    for (const auto& [ours, qt] : kButtons)
        if (qt == button) return ours;
    // A Qt button outside the table, or none at all, gives NoButton, which run_real then tries to
    // replace with the escape answer.
    return DialogButton::NoButton;
}

QString title_of(const DialogRequest& request)
{
    // An empty title falls back to the application's display name, so a box never shows a blank
    // title bar.
    return request.title.isEmpty() ? QGuiApplication::applicationDisplayName() : request.title;
}

// Qt's own file dialogs, never the desktop's: their keys pass the program's key
// filters, so a key held since before the dialog opened cannot press its Open.
constexpr QFileDialog::Options kFileDialogOptions = QFileDialog::DontUseNativeDialog;

// Fills only the part of the answer the kind uses: paths for file and folder dialogs, button for
// boxes.
DialogAnswer run_real(const DialogRequest& request)
{
    DialogAnswer answer;
    const QString title = title_of(request);
    switch (request.kind) {
    case DialogKind::OpenFile: {
        const QString path = QFileDialog::getOpenFileName(request.parent, request.text, request.directory,
                                                          request.filter, nullptr, kFileDialogOptions);
        // A cancelled dialog gives an empty string, which leaves paths empty instead of holding
        // one empty entry; first_path relies on that.
        if (!path.isEmpty()) answer.paths << path;
        return answer;
    }
    case DialogKind::OpenFiles:
        answer.paths = QFileDialog::getOpenFileNames(request.parent, request.text, request.directory, request.filter,
                                                     nullptr, kFileDialogOptions);
        return answer;
    case DialogKind::SaveFile: {
        const QString path = QFileDialog::getSaveFileName(request.parent, request.text, request.directory,
                                                          request.filter, nullptr, kFileDialogOptions);
        if (!path.isEmpty()) answer.paths << path;
        return answer;
    }
    case DialogKind::ExistingFolder: {
        const QString path = QFileDialog::getExistingDirectory(request.parent, request.text, request.directory,
                                                               QFileDialog::ShowDirsOnly | kFileDialogOptions);
        if (!path.isEmpty()) answer.paths << path;
        return answer;
    }
    case DialogKind::Message:
    case DialogKind::Information:
    case DialogKind::Warning:
    case DialogKind::Error:
    case DialogKind::Question: {
        QMessageBox box(icon_of(request.kind), title, request.text, qt_buttons(request.buttons), request.parent);
        // Texts carry server replies, error messages and file names: never markup.
        box.setTextFormat(Qt::PlainText);
        if (has_unbroken_run(request.text)) show_text_wrapping_anywhere(box);
        copy_text_by_keys(box);
        // NoButton means no default was asked for, so Qt's own choice stands.
        if (request.default_button != DialogButton::NoButton) box.setDefaultButton(qt_button(request.default_button));
        // The fixed object name lets code that walks the widget tree find the box.
        box.setObjectName("messagebox");
        box.exec();
        // Read after exec returns; when no button was clicked, clickedButton gives none and this
        // yields NoButton.
        answer.button = dialog_button(box.standardButton(box.clickedButton()));
        // Closed by the window's close button or Escape: the box's escape answer.
        if (answer.button == DialogButton::NoButton && box.escapeButton())
            answer.button = dialog_button(box.standardButton(box.escapeButton()));
        return answer;
    }
    }
    // Reached only for a kind outside the enum: an answer with NoButton and no paths.
    return answer;
}

DialogAnswer run(const DialogRequest& request)
{
    // Copied before it runs, so a handler that calls set_dialog_handler does not destroy the
    // function object that is running.
    const DialogHandler current = handler();
    return current ? current(request) : run_real(request);
}

DialogRequest file_request(DialogKind kind, QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter)
{
    DialogRequest request;
    request.kind = kind;
    request.parent = parent;
    request.text = caption;
    request.directory = directory;
    request.filter = filter;
    // File requests carry no buttons; the caption travels in text and the title stays empty.
    request.buttons = DialogButton::NoButton;
    return request;
}

// An empty QString for a cancelled dialog; when several paths came back, only the first counts.
QString first_path(const DialogAnswer& answer) { return answer.paths.isEmpty() ? QString() : answer.paths.first(); }

}  // namespace

// Moves the current handler out before storing the new one, so the caller can put it back later.
DialogHandler set_dialog_handler(DialogHandler next)
{
    DialogHandler previous = std::move(handler());
    handler() = std::move(next);
    return previous;
}

DialogButton message_box(DialogKind kind, QWidget* parent, const QString& text, DialogButtons buttons,
                         DialogButton default_button, const QString& title)
{
    DialogRequest request;
    request.kind = kind;
    request.parent = parent;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.default_button = default_button;
    // Only the answer's button is used here; any paths a handler returned are dropped.
    return run(request).button;
}

void show_message(const QString& text, QWidget* parent)
{
    // With no parent given, the active window owns the box, so it opens over the window in use.
    message_box(DialogKind::Message, parent ? parent : QApplication::activeWindow(), text);
}

void show_information(QWidget* parent, const QString& text, const QString& title)
{
    // These boxes offer only Ok, so their answer is not used.
    message_box(DialogKind::Information, parent, text, DialogButton::Ok, DialogButton::NoButton, title);
}

void show_warning(QWidget* parent, const QString& text, const QString& title)
{
    message_box(DialogKind::Warning, parent, text, DialogButton::Ok, DialogButton::NoButton, title);
}

void show_error(QWidget* parent, const QString& text, const QString& title)
{
    message_box(DialogKind::Error, parent, text, DialogButton::Ok, DialogButton::NoButton, title);
}

DialogButton ask_question(QWidget* parent, const QString& text, DialogButtons buttons, DialogButton default_button,
                          const QString& title)
{
    return message_box(DialogKind::Question, parent, text, buttons, default_button, title);
}

QString choose_open_file(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
{
    return first_path(run(file_request(DialogKind::OpenFile, parent, caption, directory, filter)));
}

QStringList choose_open_files(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
{
    return run(file_request(DialogKind::OpenFiles, parent, caption, directory, filter)).paths;
}

QString choose_save_file(QWidget* parent, const QString& caption, const QString& directory, const QString& filter)
{
    return first_path(run(file_request(DialogKind::SaveFile, parent, caption, directory, filter)));
}

QString choose_existing_folder(QWidget* parent, const QString& caption, const QString& directory)
{
    // Folder dialogs take no filter.
    return first_path(run(file_request(DialogKind::ExistingFolder, parent, caption, directory, {})));
}

bool browse_for_folder(QWidget* owner, const std::string& title, std::string& path)
{
    const QString chosen = choose_existing_folder(owner, QString::fromStdString(title));
    if (chosen.isEmpty()) return false;
    // toStdString gives the folder as UTF-8.
    path = chosen.toStdString();
    return true;
}

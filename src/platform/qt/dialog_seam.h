#pragma once
// The one way to a message box or a file or folder dialog. Production leaves
// the handler empty and gets the real QMessageBox / QFileDialog; tests install a
// handler that records every request and answers from a script, because a modal
// box on the offscreen platform would block forever. Its buttons are its own, so
// that no other file needs the box's header.
#include <QFlags>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QWidget;

enum class DialogKind {
    Message,  // plain box, no icon (the platform's ShowMessage)
    Information,
    Warning,
    Error,
    Question,
    OpenFile,
    OpenFiles,
    SaveFile,
    ExistingFolder,
};

enum class DialogButton : unsigned {
    NoButton = 0,
    Ok = 1u << 0,
    Yes = 1u << 1,
    No = 1u << 2,
    Cancel = 1u << 3,
    Retry = 1u << 4,
    Abort = 1u << 5,
};
Q_DECLARE_FLAGS(DialogButtons, DialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogButtons)

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QWidget* parent = nullptr;
    QString title;  // window title; the application's name when empty
    QString text;   // the message, or the file dialog's caption
    DialogButtons buttons = DialogButton::Ok;
    DialogButton default_button = DialogButton::NoButton;
    QString directory;  // where a file or folder dialog starts
    QString filter;     // file dialogs: "Text (*.txt);;All (*)"

    bool is_message_box() const { return kind <= DialogKind::Question; }
};

struct DialogAnswer {
    DialogButton button = DialogButton::NoButton;
    QStringList paths;  // file and folder dialogs; empty when cancelled
};

using DialogHandler = std::function<DialogAnswer(const DialogRequest&)>;

// An empty handler restores the real dialogs. Returns the previous handler.
DialogHandler set_dialog_handler(DialogHandler handler);

// Shows the box and returns the button that closed it.
DialogButton message_box(DialogKind kind, QWidget* parent, const QString& text,
                         DialogButtons buttons = DialogButton::Ok, DialogButton default_button = DialogButton::NoButton,
                         const QString& title = {});

// The usual shapes of message_box.
void show_message(const QString& text, QWidget* parent = nullptr);
void show_information(QWidget* parent, const QString& text, const QString& title = {});
void show_warning(QWidget* parent, const QString& text, const QString& title = {});
void show_error(QWidget* parent, const QString& text, const QString& title = {});
// Yes / No unless told otherwise; the answer's button.
DialogButton ask_question(QWidget* parent, const QString& text,
                          DialogButtons buttons = DialogButton::Yes | DialogButton::No,
                          DialogButton default_button = DialogButton::NoButton, const QString& title = {});

// Empty (or an empty list) when cancelled.
QString choose_open_file(QWidget* parent, const QString& caption, const QString& directory = {},
                         const QString& filter = {});
QStringList choose_open_files(QWidget* parent, const QString& caption, const QString& directory = {},
                              const QString& filter = {});
QString choose_save_file(QWidget* parent, const QString& caption, const QString& directory = {},
                         const QString& filter = {});
QString choose_existing_folder(QWidget* parent, const QString& caption, const QString& directory = {});

// The manager's folder chooser: true and the folder in `path` when one was
// chosen; `path` is left alone on cancel.
bool browse_for_folder(QWidget* owner, const std::string& title, std::string& path);

#pragma once
// The converter's one window: backup files of any form collected in a list,
// candidate passwords, conversion to plain SQL or gzip on a thread of its own with
// its progress and log, and two tools for a single backup set.
#include <QWidget>

#include <memory>
#include <string>

class QListWidget;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTextEdit;
class QTimer;
class TConvertBars;
class TConvertThread;
class TPasswordLines;

class Tfmain : public QWidget {
    Q_OBJECT
public:
    explicit Tfmain(QWidget* parent = nullptr);
    ~Tfmain() override;

    // Adds one file with its kind by extension; refuses other kinds with a message.
    void AddBackupFile(const std::string& path);
    // Ends a running conversion first. targetKind: 0 plain SQL, 1 gzip.
    void StartConversion(int targetKind);
    void StopConversion();
    bool Converting() const { return cancelTag_ == 1; }
    // The conversion the window runs, whose counters its bar follows; null when none.
    const TConvertThread* Conversion() const { return thread_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void btnaddClick();
    void btnremoveClick();
    void btncancelClick();
    void btntestClick();
    void btncopyClick();
    void refreshtimerTimer();
    void OnConvertProgress(int run, int code, qint64 value, const QString& text);
    void OnConvertDone(int run);
    void show_convert_line(const std::string& line);
    // Posts a line of the window's own, to be shown like one of the thread's.
    void post_line(const std::string& line);
    // The entry the tools work on: the selected one, or the only one; null after the message.
    bool chosen_backup(std::string& path);
    void set_converting(bool converting);

    QSplitter* sSplitter1;
    QWidget* sPanel1;
    QWidget* sPanel3;
    QPushButton* btnadd;
    QPushButton* btnremove;
    QPushButton* btntest;
    QPushButton* btncopy;
    QPushButton* btncancel;
    QPushButton* sButton3;
    QPushButton* sButton4;
    QListWidget* lstbackups;
    TPasswordLines* mmpwd;
    QProgressBar* pbcurrent;
    QProgressBar* pbtotal;
    QTextEdit* mmmsg;
    QTimer* refreshtimer;

    std::unique_ptr<TConvertThread> thread_;
    int run_ = 0;        // the number of the latest conversion started
    int cancelTag_ = 0;  // 1 while a conversion runs
    bool cancelling_ = false;
    std::unique_ptr<TConvertBars> bars_;
};

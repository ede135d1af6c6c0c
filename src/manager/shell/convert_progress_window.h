#pragma once
// The manager's window while a conversion runs: the current file, a bar for the
// files and one for the current file, the coloured log, and Cancel, which turns
// into Close when the conversion is done. Closing it tells the owner, which ends the
// conversion and frees the window.
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class TConvertBars;
class TConvertThread;

class Tfconvet_msgwidnow : public QWidget {
    Q_OBJECT
public:
    explicit Tfconvet_msgwidnow(QWidget* parent = nullptr);
    ~Tfconvet_msgwidnow() override;

    // The conversion's messages come to this window, queued; its current-file bar
    // follows the conversion's counters.
    void Attach(TConvertThread* thread);
    void OnConvertProgress(int run, int code, qint64 value, const QString& text);
    void OnConvertDone(int run);
    bool Done() const { return tag_ == 1; }

signals:
    // Sent once, when the window has closed (WM_CONVERT_CLOSED).
    void convertClosed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void btncancelClick();
    void refreshtimerTimer();

    QLabel* lb;
    QProgressBar* pbtotal;
    QProgressBar* pbcurrent;
    QTextEdit* mmmsg;
    QPushButton* btncancel;
    QTimer* refreshtimer;
    int tag_ = 0;  // 1 once the conversion is done
    bool closedSent_ = false;
    std::unique_ptr<TConvertBars> bars_;
};

// The new window, shown modeless in front; `closed` runs on the receiver's thread
// when it has closed.
Tfconvet_msgwidnow* show_convert_progress(QObject* receiver, std::function<void()> closed);

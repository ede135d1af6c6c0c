#pragma once
// The two bars of a conversion window: the files of the run, stepped by the
// conversion's messages, and the KiB of the current file, read from its counters.
#include <QPointer>
#include <QtGlobal>

class QProgressBar;
class TConvertThread;

class TConvertBars {
public:
    TConvertBars(QProgressBar* total, QProgressBar* current);

    // Takes the counting messages (file count, file size, file done); false for others.
    bool OnProgress(int code, qint64 value);
    // The conversion whose counters Refresh reads; once it is deleted the bar stays
    // as it was last read.
    void Follow(TConvertThread* thread);
    // The current file's bar from the counters, as a timer reads them.
    void Refresh();
    // Both bars full: the conversion has ended.
    void Fill();

private:
    QProgressBar* total_;
    QProgressBar* current_;
    QPointer<TConvertThread> thread_;
    qint64 files_ = 0;
    qint64 done_ = 0;
};

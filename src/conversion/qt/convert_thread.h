#pragma once
// A conversion on a thread of its own. Everything it reports reaches the receiver as
// queued signals carrying values, tagged with the number of its run, so a late
// message of an older run can be told from the current one's.
#include <QString>
#include <QThread>

#include <memory>
#include <string>
#include <vector>

#include "conversion/conversion_thread.h"

class TConvertThread : public QThread {
    Q_OBJECT
public:
    // Takes copies of everything; nothing of the caller's is referred to afterwards.
    TConvertThread(int run, const std::string& outputFolder, int32_t targetKind,
                   const std::vector<std::string>& passwords, const std::vector<TConvertFile>& files,
                   QObject* parent = nullptr);
    // Asks a running conversion to stop and waits for it: a running QThread must
    // never be destroyed.
    ~TConvertThread() override;

    int RunNumber() const { return run_; }
    const THalvoraRecastThread& Engine() const { return *engine_; }
    // Asks the conversion to stop after the current block and waits for its end.
    void StopAndWait();

signals:
    // code: TConvertProgressCode; value for the counts, text for the path and the lines.
    void convertProgress(int run, int code, qint64 value, const QString& text);
    void convertDone(int run);

protected:
    void run() override;

private:
    int run_;
    std::unique_ptr<THalvoraRecastThread> engine_;
};

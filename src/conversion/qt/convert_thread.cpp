/*
 * Runs THalvoraRecastThread on a QThread: run executes the engine on the new thread, each post
 * becomes a signal tagged with run_, and the engine's stop test is the thread's interruption
 * request.
 */
#include "conversion/qt/convert_thread.h"

TConvertThread::TConvertThread(int run, const std::string& outputFolder, int32_t targetKind,
                               const std::vector<std::string>& passwords, const std::vector<TConvertFile>& files,
                               QObject* parent)
    : QThread(parent), run_(run)
{
    engine_ = std::make_unique<THalvoraRecastThread>(
        outputFolder,
        [this](const TConvertMessage& m) {
            // This runs on the conversion thread; receivers living in other threads get the
            // signals as queued calls.
            if (m.message == WM_CONVERT_DONE)
                emit convertDone(run_);
            else
                emit convertProgress(run_, m.code, m.value, QString::fromStdString(m.text));
        },
        targetKind, passwords, files, [this] { return isInterruptionRequested(); });
}

TConvertThread::~TConvertThread() { StopAndWait(); }

void TConvertThread::StopAndWait()
{
    requestInterruption();
    // wait returns once Execute ends, which the engine reaches after its next stop check.
    wait();
}

void TConvertThread::run() { engine_->Execute(); }

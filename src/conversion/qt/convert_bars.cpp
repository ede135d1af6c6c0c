/*
 * Drives the two bars: OnProgress counts whole files from the conversion's messages, Refresh polls
 * the followed thread's atomic counters for the current file, and Fill sets both full at the end.
 */
#include "conversion/qt/convert_bars.h"

#include "conversion/conversion_thread.h"
#include "conversion/qt/convert_thread.h"
#include "platform/qt/progress_bar.h"

TConvertBars::TConvertBars(QProgressBar* total, QProgressBar* current) : total_(total), current_(current) {}

bool TConvertBars::OnProgress(int code, qint64 value)
{
    switch (code) {
    case kConvertFileCount:
        files_ = value;
        done_ = 0;
        set_progress(total_, 0, files_);
        return true;
    case kConvertFileSize: set_progress(current_, 0, value); return true;
    case kConvertFileDone: set_progress(total_, ++done_, files_); return true;
    default: return false;
    }
}

void TConvertBars::Follow(TConvertThread* thread) { thread_ = thread; }

void TConvertBars::Refresh()
{
    if (thread_.isNull()) return;
    const THalvoraRecastThread& engine = thread_->Engine();
    // Both counters are divided by 1024 to match the KiB range of kConvertFileSize: 3 MiB done of
    // 10 MiB shows 3072 of 10240.
    set_progress(current_, engine.bytes_done() / 1024, engine.file_size() / 1024);
}

void TConvertBars::Fill()
{
    fill_progress(total_);
    fill_progress(current_);
}

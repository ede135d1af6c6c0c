// Draws the converter's window after a real conversion of sample backups and a
// "Test Backup", and saves it as a PNG: the picture the screenshot script looks at.
// Usage: converter_shot OUT.png   (run under a display, e.g. Xvfb with QT_QPA_PLATFORM=xcb)
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QThread>

#include <cstdio>

#include "../conversion/conversion_test_support.h"
#include "converter/converter_window.h"
#include "platform/qt/dialog_seam.h"
#include "platform/qt/password_lines.h"

using namespace halvora::test;

namespace {

// Runs the event loop for `ms` milliseconds, at most 20 ms per call, so the conversion's queued
// messages and repaints go on while the program waits.
void wait_events(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: converter_shot OUT.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    TempDir in, out;
    const std::string dump = sample_dump(400000);
    // An encrypted compressed set, a gzip file, an unencrypted 7z archive and a near-empty SQL
    // file; "db01_lost_20240101.bak" is listed below but never written, so the picture also shows
    // a file that fails to open.
    write_set(in.file("db01_shop_20240101.bak"), dump, true, "sample-key");
    write_gzip(in.file("db01_crm_20240101.sql.gz"), dump);
    write_archive(in.file("db01_sales_20240101.sql.7z"), dump, false, "sample-key");
    writeFile(in.file("db01_empty_20240101.sql"), "-- empty\n");

    // Every dialog is answered Ok, and a folder request gets the output folder, so the conversion
    // starts with no one at the screen.
    set_dialog_handler([&](const DialogRequest& request) {
        DialogAnswer answer;
        if (request.kind == DialogKind::ExistingFolder) answer.paths << QString::fromStdString(out.path());
        answer.button = DialogButton::Ok;
        return answer;
    });
    Tfmain window;
    window.move(40, 40);
    window.show();
    for (const char* name : {"db01_shop_20240101.bak", "db01_crm_20240101.sql.gz", "db01_sales_20240101.sql.7z",
                             "db01_empty_20240101.sql", "db01_lost_20240101.bak"})
        window.AddBackupFile(in.file(name));
    // Two passwords, the second being the one the set was written with.
    window.findChild<TPasswordLines*>("mmpwd")->SetLines({"old-key", "sample-key"});
    window.StartConversion(0);
    // Polls at most 600 times 50 ms, about 30 s, until the conversion ends.
    for (int i = 0; i < 600 && window.Converting(); ++i) wait_events(50);
    auto* list = window.findChild<QListWidget*>("lstbackups");
    // "Test Backup" works on the selected entry; the first one is the encrypted set.
    list->item(0)->setSelected(true);
    window.findChild<QPushButton*>("btntest")->click();
    wait_events(500);
    // Returns 1 when the PNG cannot be written to the given path.
    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    return saved ? 0 : 1;
}

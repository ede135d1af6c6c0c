// window_shot OUT.png [LIMIT_SECONDS]: waits until something is drawn on the X
// screen (a black root window, as `Xvfb -br` gives) and stays the same for a
// second, then saves the drawn part as a PNG. Used by scripts/screenshot.sh.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace {

QRect drawn_area(const QImage& image)
{
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0) area |= QRect(x, y, 1, 1);
    }
    return area;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_shot OUT.png [LIMIT_SECONDS]\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const int limit_ms = (argc > 2 ? std::atoi(argv[2]) : 30) * 1000;
    QImage last;
    int stable_ms = 0;
    for (int waited = 0; waited < limit_ms; waited += 250) {
        QThread::msleep(250);
        const QImage image = app.primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QRect area = drawn_area(image);
        if (area.isEmpty() || image != last) {
            last = image;
            stable_ms = 0;
            continue;
        }
        stable_ms += 250;
        if (stable_ms >= 1000) {
            if (!image.copy(area).save(QString::fromLocal8Bit(argv[1]), "PNG")) return 1;
            std::printf("%s: %dx%d\n", argv[1], area.width(), area.height());
            return 0;
        }
    }
    std::fprintf(stderr, "window_shot: nothing steady was drawn within the limit\n");
    return 1;
}

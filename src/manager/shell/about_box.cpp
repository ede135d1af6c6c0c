/*
 * Builds the about dialog: an icon, the program name with its short version, a notice, a home-page
 * button, and the machine's physical memory. The version is read from the running program file.
 * The memory line is filled in on each show, not at construction.
 */
#include "manager/shell/about_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "manager/base/manager_helpers.h"
#include "manager/base/manager_texts.h"
#include "platform/memory_status.h"
#include "platform/program_path.h"
#include "platform/qt/desktop_browser.h"

namespace {

// " ( v1.0.0 )", after the name in the caption and in the box.
QString version_in_brackets()
{
    // Reads the version from the program file on every call, so the caption and the box text
    // agree.
    return mtext::kVersionOpen + QString::fromStdString(get_short_version_text(program_file_path())) +
           mtext::kVersionClose;
}

}  // namespace

QString product_version_text() { return mtext::kAppTitle + version_in_brackets(); }

Tfabout::Tfabout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("fabout");
    setWindowTitle(mtext::kAboutCaption + version_in_brackets());

    auto* picture = new QLabel(this);
    picture->setObjectName("imgpicture");
    // With no window icon set, the style's standard computer icon is shown instead.
    const QIcon icon = windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon) : windowIcon();
    picture->setPixmap(icon.pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);

    auto* lbversion = new QLabel(product_version_text(), this);
    lbversion->setObjectName("lbversion");
    QFont big = lbversion->font();
    big.setBold(true);
    // The version line is bold and 1.3 times the default point size; a 9-point font becomes 11.7.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lbversion->setFont(big);
    auto* notice = new QLabel(mtext::kAboutNotice, this);
    notice->setObjectName("lbnotice");
    lbMemory_ = new QLabel(this);
    lbMemory_->setObjectName("lbMemory");

    auto* btnhome = new QPushButton(mtext::kHomePageButton, this);
    btnhome->setObjectName("btnhome");
    connect(btnhome, &QPushButton::clicked, this, [] {
        QApplication::processEvents();  // let the click's own repaint happen first
        open_in_desktop_browser(QUrl(mtext::kHomePageUrl));
    });
    auto* btnok = new QPushButton(mtext::kAboutOk, this);
    btnok->setObjectName("btnok");
    btnok->setDefault(true);
    connect(btnok, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(lbversion);
    texts->addWidget(notice);
    texts->addWidget(lbMemory_);
    texts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnhome);
    buttons->addStretch();
    buttons->addWidget(btnok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a fixed dialog
}

// The memory is read at every show. Integer division truncates; 17179869184 bytes gives 16384.
void Tfabout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const uint64_t megabytes = total_physical_memory() / 1024 / 1024;
    lbMemory_->setText(QString::number(megabytes) + mtext::kMemorySuffix);
}

// exec blocks until the box is closed. The dialog lives on the stack and is destroyed on return.
void show_about_box(QWidget* parent)
{
    Tfabout about(parent);
    about.exec();
}

#include "manager/shell/manager_pages.h"

#include "manager/base/manager_texts.h"
#include "manager/editors/backup_page.h"
#include "manager/editors/mail_server_hook.h"
#include "manager/editors/restore_page.h"
#include "manager/editors/server_page.h"
#include "manager/editors/sync_page.h"
#include "manager/shell/import_page.h"
#include "manager/shell/jobreport_page.h"
#include "manager/shell/mail_server_list.h"
#include "manager/shell/managebackup_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Stands in for a page whose factory is not registered, as window tests leave
// the pages they do not need.
class TEmptyPage : public TManagerPage {
public:
    TEmptyPage(int index, QWidget* parent) : TManagerPage(parent), title_(mtext::kPageTitles[index])
    {
        setObjectName(QString("emptypage%1").arg(index));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(title_, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    QString PageTitle() const override { return title_; }
    void AttachToolbar(TToolbarSlots&) override {}

private:
    QString title_;
};

// A job list page whose New first asks the main window for a configured server.
template <class Page>
TManagerPage* job_page_checking_server(const TPageHost& host)
{
    auto* page = new Page(host.area);
    page->check_server_configured = host.check_server_configured;
    return page;
}

}  // namespace

void register_manager_pages()
{
    set_page_factory(kBackupPage, job_page_checking_server<Tfbackupman>);
    // A restore needs no configured server to be set up: New opens the editor at once.
    set_page_factory(kRestorePage, [](const TPageHost& host) { return new Tfrestoreman(host.area); });
    set_page_factory(kSyncPage, job_page_checking_server<Tfsyncman>);
    set_page_factory(kServerPage, [](const TPageHost& host) { return new Tfserverman(host.area); });
    // The job editors' mail server button opens the shell's list through this hook.
    set_mail_server_dialog([](QWidget* parent) { show_mailman_dialog(parent); });
    set_page_factory(kJobReportPage, [](const TPageHost& host) { return new Tfjobreport(host.area); });
    set_page_factory(kManageBackupPage, [](const TPageHost& host) { return new Tfmanagebackup(host.area); });
    set_page_factory(kImportBackupPage, [](const TPageHost& host) { return new Tfimportbackup(host.area); });
}

TManagerPage* make_manager_page(int index, const TPageHost& host)
{
    if (const TPageFactory factory = page_factory(index))
        if (TManagerPage* page = factory(host)) return page;
    return new TEmptyPage(index, host.area);
}

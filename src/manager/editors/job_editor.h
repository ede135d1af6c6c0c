#pragma once
// What the backup, restore and synchronisation job editors share as windows:
// which job they edit, the page control `pc` above the row `plbottom` with OK and
// Cancel, reading the job behind the load gate, and OK's round of reading the
// controls, checking and saving. Each editor builds its own pages and fills and
// reads its own form.
#include <QDialog>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "manager/base/job_editing.h"

class QLineEdit;
class QPushButton;
class QSize;
class QTabWidget;
class QTimer;
class TEditorLoadGate;
class TJobNotifyTab;
struct TJobNotify;

class TJobEditor : public QDialog {
    Q_OBJECT

public:
    ~TJobEditor() override;

    // The job is in the dialog: a new job, or one read whole. False while its
    // read is still to come, and for good when it could not be read.
    bool JobLoaded() const;
    // The job's read is still to come.
    bool Loading() const;

    // Only while OK is enabled: the first failing check's message, or the job
    // saved and the dialog closed with OK.
    void btnokClick();

protected:
    // Job id 0: a new job; otherwise an edit, or with `copy` a new job made from it.
    TJobEditor(int32_t jobid, bool copy, const char* name, const char* caption, QWidget* parent);

    // The pages, built in the order given, under their captions and the OK and
    // Cancel row below them. OK waits for the job's read and, while `busy`, for
    // the editor's own work.
    template <size_t N>
    void SetPages(QWidget* const (&pages)[N], const char* const (&captions)[N], std::function<bool()> busy = {})
    {
        for (size_t i = 0; i < N; ++i) AddPage(pages[i], captions[i]);
        SetUpButtons(std::move(busy));
    }
    // The dialog's first size: `wanted`, widened for the whole row of tabs, within
    // the screen.
    void ResizeWithinScreen(const QSize& wanted);
    // The job of an id is read when the timer `loadtimer` fires, `delay_ms` after
    // the dialog is made, so that the dialog shows meanwhile; until then `name`
    // says that it loads and the pages take no input.
    void ReadJobLater(QLineEdit* name, int delay_ms);
    // The job of an id is read now, before the dialog shows.
    void ReadJob();
    // Whether the job's row was there; one that is gone is said so.
    bool RowFound(TJobLoad load);

    // Shows the job's row in the controls: false when it, or a part of it,
    // could not be read, so that OK never saves over it.
    virtual bool LoadJob() = 0;
    // Reads the controls, checks them in their order and saves the job: the
    // message to show, or nothing when the job is saved.
    virtual std::optional<std::string> SaveJob() = 0;
    // SaveJob's round for a form read from the controls: the editor's checks in
    // their order, then the save.
    template <typename Form>
    std::optional<std::string> SaveForm(Form form, std::optional<std::string> (*validate)(Form&, const TJobIdentity&),
                                        std::optional<std::string> (*save)(const Form&, const TJobIdentity&))
    {
        if (auto message = validate(form, identity_)) return message;
        ShowNotify(form);
        return save(form, identity_);
    }

    TJobIdentity identity_;
    QTabWidget* pc_ = nullptr;
    std::unique_ptr<TEditorLoadGate> load_;
    TJobNotifyTab* notify_ = nullptr;

private:
    void AddPage(QWidget* page, const char* caption);
    void SetUpButtons(std::function<bool()> busy);
    void ShowNotify(const TJobNotify& notify);
    // The next (1) or previous (-1) page, round from the last to the first.
    void TurnPage(int step);

    QPushButton* btnok_ = nullptr;
    QTimer* loadtimer_ = nullptr;
};

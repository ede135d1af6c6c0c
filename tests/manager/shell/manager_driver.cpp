// Loaded into the real Halvora (LD_PRELOAD) by the program tests. Once the main
// window shows, it works the windows as a user would, found by object name: the
// Manage Backup page, the database node $HALVORA_DRIVER_NODE, the first backup
// ticked, "Convert to GZ file", the conversion dialog confirmed with the output
// folder $HALVORA_DRIVER_OUTPUT; then, when the conversion is running (or done,
// as $HALVORA_DRIVER_UNTIL says), it closes the main window. Each step it took
// is one line in $HALVORA_DRIVER_LOG; "error: ..." ends the drive.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void log_line(const std::string& line) { std::ofstream(env("HALVORA_DRIVER_LOG"), std::ios::app) << line << "\n"; }

QWidget* top_level(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

template <typename T>
T* find(const char* window, const char* name)
{
    QWidget* top = top_level(window);
    return top ? top->findChild<T*>(name) : nullptr;
}

class Driver : public QObject {
public:
    Driver() : QObject(QCoreApplication::instance())
    {
        steps_ = {
            {"main window shown", [] { return top_level("fmain") != nullptr; }},
            {"manage backup page", [] { return click(find<QToolButton>("fmain", "lnkmanage")); }},
            {"database node listed", [] { return list_node(); }},
            {"backup ticked", [] { return tick_first(); }},
            {"conversion started", [] { return click(find<QToolButton>("fmain", "sb5")); }},
            {"progress window open", [] { return top_level("fconvet_msgwidnow") != nullptr; }},
            {env("HALVORA_DRIVER_UNTIL") == "done" ? "conversion done" : "conversion running", [] { return until(); }},
            {"main window closed", [] { return top_level("fmain")->close(); }},
        };
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(20);
        // A timer never fires inside its own handler: a step that opened a modal
        // window needs another one to answer it.
        connect(&modal_timer_, &QTimer::timeout, this, [this] { answer_modal(); });
        modal_timer_.start(20);
    }

private:
    static bool click(QAbstractButton* button)
    {
        if (!button) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    static bool list_node()
    {
        auto* tree = find<QTreeWidget>("fmain", "tv");
        if (!tree) return false;
        const auto found = tree->findItems(QString::fromStdString(env("HALVORA_DRIVER_NODE")),
                                           Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty()) return false;
        for (QTreeWidgetItem* p = found.first()->parent(); p; p = p->parent()) p->setExpanded(true);
        tree->scrollToItem(found.first());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.first()).center());
        auto* list = find<QTreeWidget>("fmain", "lv");
        return list && list->topLevelItemCount() > 0;
    }

    // Space on the current item works its box.
    static bool tick_first()
    {
        auto* list = find<QTreeWidget>("fmain", "lv");
        if (!list || list->topLevelItemCount() == 0) return false;
        list->setCurrentItem(list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_Space);
        return true;
    }

    static bool until()
    {
        auto* cancel = find<QPushButton>("fconvet_msgwidnow", "btncancel");
        auto* file = find<QLabel>("fconvet_msgwidnow", "lb");
        if (!cancel || !file) return false;
        if (env("HALVORA_DRIVER_UNTIL") == "done") return cancel->text() == "Close";
        return !file->text().isEmpty() && cancel->text() == "Cancel";
    }

    // Modal windows run their own loop; this timer still fires inside it.
    void answer_modal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->property("driven").toBool()) return;
        modal->setProperty("driven", true);
        if (modal->objectName() == "fconvert_backup") {
            modal->findChild<QLineEdit*>("edtoutput")->setText(QString::fromStdString(env("HALVORA_DRIVER_OUTPUT")));
            QTest::mouseClick(modal->findChild<QPushButton*>("OK"), Qt::LeftButton);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            log_line("error: message box: " + box->text().toStdString());
        else
            log_line("error: modal window " + modal->objectName().toStdString());
        failed_ = true;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) box->done(0);
    }

    void poll()
    {
        if (busy_ || failed_ || next_ >= steps_.size()) return;
        busy_ = true;
        const auto& [name, step] = steps_[next_];
        if (step()) {
            log_line(name);
            ++next_;
        }
        busy_ = false;
    }

    std::vector<std::pair<std::string, std::function<bool()>>> steps_;
    size_t next_ = 0;
    bool busy_ = false;
    bool failed_ = false;
    QTimer timer_;
    QTimer modal_timer_;
};

void start_driver()
{
    if (env("HALVORA_DRIVER_LOG").empty()) return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { new Driver; });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_driver)

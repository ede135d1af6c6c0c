#pragma once
// The common ground of the check tree and the check list: an item view whose
// first column carries a state image per item (no box, unchecked, checked, partly
// checked). The state lives in one item role and is nothing but that number; the
// view draws the box for it and tells a click on the box from a click elsewhere.
// Qt's check state role mirrors each drawn box for assistive tools, but Qt's own
// check handling (toggling, auto-tristate) never acts, so the only rules that
// change a state are the ones of the subclasses.
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <functional>

// One value per state image index; 0 stands for "no state image" (index -1).
enum TCheckState : int { csNone = 0, csUnchecked = 1, csChecked = 2, csPartlyChecked = 3 };

using TNotifyEvent = std::function<void(QObject* Sender)>;

// The item's state image index: -1 when it has none. Only 1..3 show a box.
int StateIndex(const QTreeWidgetItem* item);
void SetStateIndex(QTreeWidgetItem* item, int index);

// Paints the box of the first column from the state index and finds where the
// style puts it, so drawing and hit testing can never disagree.
class TStateImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool state_images = false;
    QRect StateIconRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

class TStateImageView : public QTreeWidget {
    Q_OBJECT

public:
    struct HitTestResult {
        QTreeWidgetItem* item = nullptr;  // null: empty space
        bool on_state_icon = false;
    };

    explicit TStateImageView(QWidget* parent = nullptr);

    // Whether the view has a state image list: without one no box is drawn and
    // no click lands on a box, whatever states the items carry.
    bool StateImages() const { return delegate_->state_images; }
    void SetStateImages(bool shown);

    // In viewport coordinates; empty when the item shows no box.
    QRect StateIconRect(QTreeWidgetItem* item) const;
    HitTestResult HitTest(const QPoint& viewport_pos) const;

protected:
    // A left click, by where it landed; Space on the current item counts as a
    // click on its box, so the boxes can be worked from the keyboard.
    virtual void Click(const HitTestResult& hit) = 0;

    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TStateImageDelegate* delegate_;
};

#pragma once
// Keeps the short columns at the right of a report list (dates, status, size) in
// view while the window is narrower than the columns' widths: the columns that
// hold free text (names, paths) give up width in proportion to their widths,
// down to a few characters. A wider window gives the widths back. Once the user
// drags a column's border, the widths are the user's.
//
//   set_columns(lv, captions, {400, 100, 150, 150});
//   fit_columns(lv, lv->header(), {0});   // the path column gives way
#include <QObject>
#include <vector>

class QAbstractItemView;
class QHeaderView;
class QWidget;

class TColumnFit : public QObject {
    Q_OBJECT

public:
    // The widths the columns have now are the ones they ask for.
    TColumnFit(QAbstractItemView* view, QHeaderView* header, std::vector<int> flexible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit();

    QWidget* viewport_;
    QHeaderView* header_;
    QWidget* header_viewport_;
    std::vector<int> flexible_;
    std::vector<int> wanted_;
    int floor_;
    bool fitting_ = false;
    bool header_pressed_ = false;
    bool user_sized_ = false;
};

// Made as a child of the view, which it serves for its life; it fits the columns
// whenever the shown view changes its width.
TColumnFit* fit_columns(QAbstractItemView* view, QHeaderView* header, std::vector<int> flexible);

#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace corvalen {

/** A control of the ward's form: its form name (the objectName) and its design rectangle. */
template <typename W>
W *Place(W *widget, const QString &name, int x, int y, int w, int h)
{
    widget->setObjectName(name);
    widget->setGeometry(x, y, w, h);
    return widget;
}

/**
 * After a refused pick a list shows the row it showed before (none: no row). `quietly` runs the
 * change with the list's own handler muted. A mouse or key press goes on selecting after the pick
 * was answered: the row is put back once more when it is done, and `done` runs then.
 */
inline void RestoreListRow(QAbstractItemView *view, const QModelIndex &previous,
                           const std::function<void(const std::function<void()> &)> &quietly,
                           const std::function<void()> &done = {})
{
    const QPersistentModelIndex row(previous);
    const auto restore = [view, row, quietly] {
        quietly([view, row] {
            if (row.isValid())
                view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
            else
                view->selectionModel()->clear();
        });
    };
    restore();
    QTimer::singleShot(0, view, [restore, done] {
        restore();
        if (done)
            done();
    });
}

} // namespace corvalen

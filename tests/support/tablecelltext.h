// The text of one cell of a named table of a document, as the record and layout tests read it.
#pragma once

#include "ewddocument.h"

#include <QString>
#include <QTextCursor>
#include <QTextTable>

namespace corvalen::test {

/** The text of cell (row, column) of a named table, counted from 1; "<no table>" without it. */
inline QString CellText(const doc::EwdDocument &document, const QString &table, int row, int column)
{
    QTextTable *t = document.table(table);
    if (!t)
        return QStringLiteral("<no table>");
    const QTextTableCell cell = t->cellAt(row - 1, column - 1);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

} // namespace corvalen::test

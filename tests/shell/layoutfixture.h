// A main window on a fully installed run directory with the format templates built, for the
// template-edit layout, the record library and the sample-case layout.
#pragma once

#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "mainwindowfixture.h"

#include <QAction>
#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace corvalen::test {

/** The text of cell (row, column) of a named table, counted from 1. */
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

class LayoutTest : public MainWindowFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(InstallRun(QStringLiteral("医师"), true)); }

    QAction *action(const QString &name) const
    {
        QAction *a = window->menuAction(name);
        EXPECT_NE(a, nullptr) << S(name);
        return a;
    }
    /** Lists the in-hospital patients and selects the one with that name. */
    void selectInHospital(const QString &name)
    {
        window->OnShowInHospitalPatients();
        selectListed(name);
    }
    doc::EwdDocument &shown() const { return window->documentComponent()->document(); }
    QString shownText() const { return shown().body()->toPlainText(); }
    /** Saves a one-paragraph document, or one built from a format template's source. */
    void writeDocument(const QString &path, const QString &text) const
    {
        doc::EwdDocument document;
        QTextCursor(document.body()).insertText(text);
        ASSERT_TRUE(doc::saveEwdFile(path, document)) << S(path);
    }
    void writeFromTemplate(const QString &path, const QString &stem) const
    {
        doc::EwdDocument document;
        ASSERT_EQ(doc::loadEwdFile(run.file(QStringLiteral("格式模板/") + stem + QStringLiteral(".ewd")),
                                   document).ok,
                  true);
        ASSERT_TRUE(doc::saveEwdFile(path, document)) << S(path);
    }
};

} // namespace corvalen::test

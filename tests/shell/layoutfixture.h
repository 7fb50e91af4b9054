// A main window on a fully installed run directory with the format templates built, for the
// template-edit layout, the record library and the sample-case layout.
#pragma once

#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "mainwindowfixture.h"
#include "tablecelltext.h"

#include <QAction>
#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace corvalen::test {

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
        window->patientList().OnShowInHospitalPatients();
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

// A main window on a fully installed run directory with the format templates built, for the
// template-edit layout, the record library and the sample-case layout.
#pragma once

#include "database.h"
#include "datetext.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "mainwindow.h"
#include "patientlist.h"
#include "recordtabs.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "templatesource.h"
#include "testrundir.h"

#include <QAction>
#include <QDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace corvalen::test {

struct LayoutPatient {
    int number;
    QString name;
    QString sex = QStringLiteral("男");
    int age = 35;
    QString address = QStringLiteral("城关镇");
    QString diagnosis = QStringLiteral("锁骨骨折");
    QDateTime admitted = QDateTime(QDate(2024, 3, 5), QTime(8, 40));
    int bed = 6;
    QString doctor = QStringLiteral("张医生");
};

inline bool AddPatientRow(const QString &libraryPath, const QString &table, const LayoutPatient &p)
{
    DbConnection connection;
    if (DbConnectAccess(connection, libraryPath, QString()) != 1)
        return false;
    RecordSet set;
    DbSetConnection(set, connection);
    if (DbOpenTable(set, table) != 1)
        return false;
    DbAddNew(set);
    DbWriteInt(set, QStringLiteral("住院号"), p.number);
    DbWriteText(set, QStringLiteral("姓名"), p.name);
    DbWriteText(set, QStringLiteral("性别"), p.sex);
    DbWriteInt(set, QStringLiteral("年龄"), p.age);
    DbWriteText(set, QStringLiteral("住址"), p.address);
    DbWriteText(set, QStringLiteral("诊断"), p.diagnosis);
    DbWriteDateTime(set, QStringLiteral("入院日期"), p.admitted);
    DbWriteText(set, QStringLiteral("日期部分"), DatePartText(p.admitted));
    DbWriteText(set, QStringLiteral("月部分"), MonthPartText(p.admitted));
    DbWriteInt(set, QStringLiteral("床号"), p.bed);
    DbWriteText(set, QStringLiteral("主管医生"), p.doctor);
    return DbUpdate(set) == 1;
}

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

inline std::string S(const QString &text) { return text.toStdString(); }

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(run.install()) << S(run.installError());
        QString error;
        ASSERT_GT(BuildMissingFormatTemplates(QStringLiteral(CORVALEN_SOURCE_DIR "/templates/格式模板"),
                                              run.file(QStringLiteral("格式模板")), &error),
                  0)
            << S(error);
        values.runDirectory = run.path();
        values.currentUserName = QStringLiteral("张医生");
        values.userLevel = QStringLiteral("医师");
        values.hospitalName = QStringLiteral("仁和医院");
        values.prompter = &prompter;
        values.settings = &settings;
    }

    QString library() const { return run.file(QStringLiteral("库.mdb")); }
    QString mbk() const { return run.file(QStringLiteral("mbk.mdb")); }

    MainWindow &open()
    {
        window = std::make_unique<MainWindow>(values);
        return *window;
    }
    template <typename T> T *get(const QString &name) const
    {
        T *w = window->findChild<T *>(name);
        EXPECT_NE(w, nullptr) << S(name);
        return w;
    }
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
    void selectListed(const QString &name)
    {
        const PatientListModel *model = window->patientListModel();
        for (int i = 0; i < model->rowCount(); ++i) {
            if (model->rows()[static_cast<std::size_t>(i)].name == name) {
                get<QTreeView>(QStringLiteral("病人列表框"))->setCurrentIndex(model->index(i, 0));
                return;
            }
        }
        ADD_FAILURE() << "not listed: " << S(name);
    }
    QStringList tabCaptions() const
    {
        QStringList captions;
        for (int i = 0; i < window->recordTabs()->TabsGetCount(); ++i)
            captions << window->recordTabs()->TabsGetCaption(i);
        return captions;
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

    TestRunDir run;
    ScriptedPrompter prompter;
    Settings settings;
    ProgramValues values;
    std::unique_ptr<MainWindow> window;
};

} // namespace corvalen::test

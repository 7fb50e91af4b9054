// A main window on a freshly installed temporary run directory, signed in as 张医生 of 仁和医院:
// the fixture the main-window, layout and wiring tests share, and the patient rows they seed.
#pragma once

#include "database.h"
#include "datetext.h"
#include "commandtable.h"
#include "documentsession.h"
#include "formattemplatelayout.h"
#include "mainwindow.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"
#include "samplecaselayout.h"
#include "patientlist.h"
#include "recordtabs.h"
#include "scriptedprompter.h"
#include "settings.h"
#include "templatesource.h"
#include "testrundir.h"
#include "wardrun.h"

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

/** Adds `p` as a new row of the open table with all eleven fields; false when it is not stored. */
inline bool WritePatientRow(RecordSet &set, const LayoutPatient &p)
{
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

inline bool AddPatientRow(const QString &libraryPath, const QString &table, const LayoutPatient &p)
{
    DbConnection connection;
    if (DbConnectAccess(connection, libraryPath, QString()) != 1)
        return false;
    RecordSet set;
    DbSetConnection(set, connection);
    if (DbOpenTable(set, table) != 1)
        return false;
    return WritePatientRow(set, p);
}

/**
 * The run directory, the signed-in doctor's program-wide values and the window opened on them.
 * Members are public because some tests reach the fixture through references in their case tables.
 */
class MainWindowFixture : public ::testing::Test {
public:
    /**
     * Installs the run directory, builds the format templates from the sources when asked, and
     * signs in 张医生 of `level`. Call it through ASSERT_NO_FATAL_FAILURE.
     */
    void InstallRun(const QString &level = QStringLiteral("医师"), bool formatTemplates = false)
    {
        ASSERT_NO_FATAL_FAILURE(InstallSignedIn(run, values, prompter, settings, level));
        if (formatTemplates) {
            QString error;
            ASSERT_GT(BuildMissingFormatTemplates(QStringLiteral(CORVALEN_SOURCE_DIR "/templates/格式模板"),
                                                  run.file(QStringLiteral("格式模板")), &error),
                      0)
                << S(error);
        }
    }

    QString library() const { return run.file(QStringLiteral("库.mdb")); }
    QString mbk() const { return run.file(QStringLiteral("mbk.mdb")); }
    QString record(const QString &name, int number, const QString &key) const
    {
        return run.file(QStringLiteral("病历库/") + name + QString::number(number) + key
                        + QStringLiteral(".ewd"));
    }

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
    /** Selects the listed patient of that name in 病人列表框. */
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

    TestRunDir run;
    ScriptedPrompter prompter;
    Settings settings;
    ProgramValues values;
    std::unique_ptr<MainWindow> window;
};

} // namespace corvalen::test

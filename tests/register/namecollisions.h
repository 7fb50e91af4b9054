#pragma once
// Pairs of patients whose <姓名><住院号> texts are one text, so that they would share every record
// file: the table that registration and edit both run through.

#include "database.h"
#include "recordfiles.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace corvalen::test {

struct NameCollision {
    const char *what;
    QString theirName;               // the patient already there
    int theirNumber;
    std::optional<QString> theirTable; // nothing: only his record files are left in 病历库
    QString name;                    // as typed
    int number;
    bool refused;
};

inline std::vector<NameCollision> NameCollisions()
{
    const QString inHospital = QStringLiteral("在院病人");
    return {
        {"NameEndsInTheOthersFirstDigit", QStringLiteral("张三"), 123, inHospital, QStringLiteral("张三1"), 23, true},
        {"OthersNameEndsInADigit", QStringLiteral("张伟2"), 345, QStringLiteral("待结病人"), QStringLiteral("张伟"), 2345, true},
        {"DischargedPatient", QStringLiteral("无名氏1"), 23, QStringLiteral("出院病人"), QStringLiteral("无名氏12"), 3, true},
        {"FilesLeftWithoutARow", QStringLiteral("李华"), 56, std::nullopt, QStringLiteral("李华5"), 6, true},
        {"LongerTextIsAnotherPatient", QStringLiteral("张三"), 123, inHospital, QStringLiteral("张三"), 12, false},
    };
}

inline std::string NameCollisionName(const ::testing::TestParamInfo<NameCollision> &info)
{
    return info.param.what;
}

/** Stores a row of `table` holding only 姓名 and 住院号, as far as the check needs one. */
inline void SeedNameAndNumber(const QString &libraryPath, const QString &table, const QString &name, int number)
{
    DbConnection connection;
    ASSERT_EQ(DbConnectAccess(connection, libraryPath, QString()), 1);
    RecordSet set;
    DbSetConnection(set, connection);
    ASSERT_EQ(DbOpenTable(set, table), 1);
    ASSERT_EQ(DbAddNew(set), 1);
    ASSERT_EQ(DbWriteText(set, QStringLiteral("姓名"), name), 1);
    ASSERT_EQ(DbWriteInt(set, QStringLiteral("住院号"), number), 1);
    ASSERT_EQ(DbUpdate(set), 1);
}

/** The other patient of the case: his row (when he has one) and his admission record "theirs". */
inline void SeedTheOtherPatient(const QString &runDirectory, const QString &libraryPath, const NameCollision &c)
{
    if (c.theirTable)
        ASSERT_NO_FATAL_FAILURE(SeedNameAndNumber(libraryPath, *c.theirTable, c.theirName, c.theirNumber));
    QFile file(RecordFileName(runDirectory, c.theirName, c.theirNumber, QStringLiteral("住院病历")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("theirs");
}

inline QByteArray TheirAdmissionRecord(const QString &runDirectory, const NameCollision &c)
{
    QFile file(RecordFileName(runDirectory, c.theirName, c.theirNumber, QStringLiteral("住院病历")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace corvalen::test

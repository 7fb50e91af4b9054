/*
 * Checks, writes and renames patient data for registration and editing. CheckPatientFields turns
 * the typed texts into PatientFields or refuses them, and WritePatientFields stores those fields
 * into the record set's current row. RecordNameTaken and PlanRecordFileMoves relate a name and
 * number to record files. EditPatient runs its checks in a fixed order (new number free, name and
 * number free, rename targets free, own row found). Only then does it rename files and write the
 * row under one transaction, putting the files back when a later step fails; PatientEditMessage
 * turns the outcome into text.
 */
#include "patientedit.h"

#include "datetext.h"
#include "patientregisterwindow.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace corvalen {

std::optional<int> WholeNumber(const QString &text, int minimum)
{
    bool ok = false;
    // The text is trimmed and read in base 10: " 12 " gives 12, while "12a", an empty text or a
    // value out of int range fails, as does any value below minimum.
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < minimum)
        return std::nullopt;
    return value;
}

bool HasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        // Other_Control covers tab, carriage return and line feed; the two separators catch
        // Unicode line and paragraph breaks as well.
        return c.category() == QChar::Other_Control || c == QChar::LineSeparator
               || c == QChar::ParagraphSeparator;
    });
}

QString RefusedNameMessage(const PatientFieldInput &input)
{
    const auto refusal = [](const QString &what) -> QString {
        return what + QStringLiteral("含有制表符、换行等控制字符，不能保存。\r\n请删去后重新输入。");
    };
    // The name is checked before the doctor, so only the first refusal is reported.
    if (HasControlCharacter(input.name))
        return refusal(QStringLiteral("姓名"));
    if (HasControlCharacter(input.doctor))
        return refusal(QStringLiteral("主管医生"));
    return {};
}

std::optional<PatientFields> CheckPatientFields(const PatientFieldInput &input)
{
    const std::optional<int> number = WholeNumber(input.numberText, 1);
    const std::optional<int> age = WholeNumber(input.ageText, 0);
    const std::optional<int> bed = WholeNumber(input.bedText, 0);
    // Any failed check gives nullopt without a reason; the number must be at least 1, age and bed
    // at least 0.
    if (!number || !age || !bed || !IsRecordFileNamePart(input.name) || !input.admission.isValid()
        || !RefusedNameMessage(input).isEmpty())
        return std::nullopt;
    PatientFields fields;
    fields.name = input.name;
    fields.doctor = input.doctor;
    fields.age = *age;
    fields.inpatientNumber = *number;
    fields.address = input.address;
    fields.diagnosis = input.diagnosis;
    fields.sex = input.sex;
    fields.admission = input.admission;
    fields.bed = *bed;
    return fields;
}

bool WritePatientFields(RecordSet &set, const PatientFields &fields)
{
    const auto text = [&](const char16_t *field, const QString &value) {
        return DbWriteText(set, QString::fromUtf16(field), value) == 1;
    };
    const auto integer = [&](const char16_t *field, int value) {
        return DbWriteInt(set, QString::fromUtf16(field), value) == 1;
    };
    // The writes run in order and stop at the first that fails, so earlier fields may already be
    // in the buffer. The admission is stored as a date-time and again as two texts from
    // DatePartText and MonthPartText.
    return text(u"姓名", fields.name) && text(u"主管医生", fields.doctor) && integer(u"年龄", fields.age)
           && integer(u"住院号", fields.inpatientNumber) && text(u"住址", fields.address)
           && text(u"诊断", fields.diagnosis) && text(u"性别", fields.sex)
           && DbWriteDateTime(set, QStringLiteral("入院日期"), fields.admission) == 1
           && text(u"日期部分", DatePartText(fields.admission))
           && text(u"月部分", MonthPartText(fields.admission)) && integer(u"床号", fields.bed);
}

void FillComboFromTable(QComboBox *combo, DbConnection &connection, RecordSet &set,
                        const QString &libraryPath, const QString &password, const QString &table,
                        const QString &field)
{
    // The combo is cleared first, so a failed connection or table leaves it empty.
    combo->clear();
    if (DbConnectAccess(connection, libraryPath, password) == 1) {
        DbSetFilter(set, QString());
        DbSetConnection(set, connection);
        if (DbOpenTable(set, table) == 1) {
            QStringList items;
            DbMoveFirst(set);
            const int count = recordCount(set);
            for (int i = 0; i < count; ++i) {
                QString text;
                // DbReadText's result is not checked, so each of the count rows adds one item.
                DbReadText(set, field, text);
                items << text;
                DbMoveNext(set);
            }
            combo->addItems(items);
        }
    }
    // The set is closed on every path, including a failed connection; index -1 then leaves no item
    // chosen.
    DbCloseRecordSet(set);
    combo->setCurrentIndex(-1);
}

QString RecordNamesTooLongMessage()
{
    return QStringLiteral("姓名过长，病历文件名会超出系统允许的长度，病人信息未保存。\r\n请缩短姓名后重新输入。");
}

QString RecordNameTakenMessage()
{
    return QStringLiteral("病历库中已有该姓名和住院号的病历文件，请检查姓名和住院号。");
}

bool RecordNameTaken(DbConnection &connection, RecordSet &set, const QString &runDirectory,
                     const RecordKeysRule &keys, const QString &name, int number,
                     const std::optional<PatientIdentity> &self)
{
    // Name and number are compared joined as one text, so 张三1 with number 2 and 张三 with 12 both
    // give 张三12 and count as the same.
    const QString text = name + QString::number(number);
    const bool ownText = self && self->name + QString::number(self->inpatientNumber) == text;
    // When the joined text is not the patient's own, any record file the keys rule finds for it is
    // a clash; the patient's own files are not.
    if (!ownText && keys && !keys(runDirectory, name, number).isEmpty())
        return true;
    DbSetFilter(set, QString());
    DbSetConnection(set, connection);
    for (const char16_t *table : {u"在院病人", u"待结病人", u"出院病人"}) {
        if (DbOpenTable(set, QString::fromUtf16(table)) != 1)
            continue;
        DbMoveFirst(set);
        const int count = recordCount(set);
        // DbMoveNext sits in the loop's increment, so a row skipped by continue still moves the
        // set on.
        for (int i = 0; i < count; ++i, DbMoveNext(set)) {
            QString rowName;
            int rowNumber = 0;
            if (DbReadText(set, QStringLiteral("姓名"), rowName) != 1
                || DbReadInt(set, QStringLiteral("住院号"), rowNumber) != 1)
                continue;
            // Rows carrying self's number are the patient being edited and are passed over; with
            // no self, every row counts.
            if (self && rowNumber == self->inpatientNumber)
                continue;
            if (rowName + QString::number(rowNumber) == text) {
                DbCloseRecordSet(set);
                return true;
            }
        }
    }
    DbCloseRecordSet(set);
    return false;
}

std::vector<RecordFileMove> PlanRecordFileMoves(const RecordFileRule &rule, const RecordKeysRule &keys,
                                                const QString &runDirectory,
                                                const QString &oldName, int oldNumber,
                                                const QString &newName, int newNumber)
{
    std::vector<RecordFileMove> moves;
    if (!keys)
        return moves;
    // Keys are those found under the old name and number; a file that does not exist or keeps its
    // path gets no move.
    for (const QString &k : keys(runDirectory, oldName, oldNumber)) {
        const QString from = rule(runDirectory, oldName, oldNumber, k);
        if (from.isEmpty() || !QFileInfo::exists(from))
            continue;
        const QString to = rule(runDirectory, newName, newNumber, k);
        if (to != from)
            moves.push_back({from, to});
    }
    return moves;
}

namespace {

/** Gives the files moved so far their old names back, last first. */
void UndoMoves(const std::vector<RecordFileMove> &moves, std::size_t done)
{
    while (done > 0) {
        --done;
        // Renames are reversed last first; a failed restore is not reported.
        QFile::rename(moves[done].to, moves[done].from);
    }
}

} // namespace

PatientEditOutcome EditPatient(DbConnection &connection, RecordSet &set, const QString &table,
                               const QString &runDirectory, const RecordFileRule &rule,
                               const RecordKeysRule &keys,
                               const QString &oldName, int oldNumber, const PatientFields &fields)
{
    const Criterion byOldNumber = Criterion::equals(QStringLiteral("住院号"), QString::number(oldNumber));
    DbSetFilter(set, QString());
    DbSetConnection(set, connection);

    // Another patient's number would make two patients share one set of record files.
    if (fields.inpatientNumber != oldNumber) {
        const Criterion byNewNumber =
            Criterion::equals(QStringLiteral("住院号"), QString::number(fields.inpatientNumber));
        // All three tables are searched, not just the patient's own, whenever the number changes.
        for (const char16_t *other : {u"出院病人", u"待结病人", u"在院病人"}) {
            if (DbOpenTable(set, QString::fromUtf16(other)) == 1 && DbFind(set, byNewNumber) == 1) {
                DbCloseRecordSet(set);
                return {PatientEditResult::DuplicateNumber, {}};
            }
        }
    }

    if (RecordNameTaken(connection, set, runDirectory, keys, fields.name, fields.inpatientNumber,
                        PatientIdentity{oldName, oldNumber}))
        return {PatientEditResult::NameNumberTaken, {}};

    const std::vector<RecordFileMove> moves = PlanRecordFileMoves(rule, keys, runDirectory, oldName, oldNumber,
                                                                  fields.name, fields.inpatientNumber);
    // Every target is checked before any file is renamed, so a refusal here leaves all files in
    // place.
    for (const RecordFileMove &move : moves) {
        if (move.to.isEmpty()) {
            DbCloseRecordSet(set);
            return {PatientEditResult::InvalidFields, {}};
        }
        if (QFileInfo::exists(move.to)) {
            DbCloseRecordSet(set);
            return {PatientEditResult::TargetFileTaken, QFileInfo(move.to).fileName()};
        }
    }

    // The row is found by the old number in the patient's own table.
    if (DbOpenTable(set, table) != 1 || DbFind(set, byOldNumber) != 1) {
        DbCloseRecordSet(set);
        return {PatientEditResult::RowNotFound, {}};
    }

    // The transaction is open before the renames, and the row write is committed only after every
    // rename has succeeded.
    DbTransaction transaction(connection);
    if (!transaction.isActive()) {
        DbCloseRecordSet(set);
        return {PatientEditResult::WriteFailed, {}};
    }
    std::size_t done = 0;
    for (; done < moves.size(); ++done) {
        // done counts the renames that succeeded; on a failure only those are undone, and the
        // detail names the failing file by its old name.
        if (!QFile::rename(moves[done].from, moves[done].to)) {
            UndoMoves(moves, done);
            DbCloseRecordSet(set);
            return {PatientEditResult::RenameFailed, QFileInfo(moves[done].from).fileName()};
        }
    }
    const bool written = WritePatientFields(set, fields) && DbUpdate(set) == 1 && transaction.commit();
    // The record set forgets a rolled-back row with it.
    DbCloseRecordSet(set);
    if (!written) {
        // After a failed write the renames are undone; the set is already closed.
        UndoMoves(moves, done);
        return {PatientEditResult::WriteFailed, {}};
    }
    return {PatientEditResult::Edited, {}};
}

QString PatientEditMessage(const PatientEditOutcome &outcome)
{
    switch (outcome.result) {
    case PatientEditResult::Edited:
        return QStringLiteral("病人信息修改成功");
    case PatientEditResult::InvalidFields:
        return QStringLiteral("病人信息修改失败\r\n请正确填写一般信息。");
    case PatientEditResult::WriteFailed:
        return QStringLiteral("数据库无法写入，病人信息未修改。");
    case PatientEditResult::NoDatabase:
        return QStringLiteral("数据库无法打开，病人信息未修改。");
    case PatientEditResult::RowNotFound:
        return QStringLiteral("在病人列表中找不到该病人，病人信息未修改。\r\n请重新选择病人。");
    case PatientEditResult::DuplicateNumber:
        return QStringLiteral("你输入的住院号与以往重复。\r\n\r\n    请检查后重新输入！");
    case PatientEditResult::NameNumberTaken:
        return RecordNameTakenMessage();
    case PatientEditResult::TargetFileTaken:
        return QStringLiteral("病历库中已有病历文件“") + outcome.detail
               + QStringLiteral("”，病历不能改名，病人信息未修改。\r\n请检查姓名和住院号。");
    case PatientEditResult::RenameFailed:
        return QStringLiteral("病历文件“") + outcome.detail
               + QStringLiteral("”无法改名，病人信息未修改。");
    }
    // A result outside the cases gives an empty text.
    return {};
}

} // namespace corvalen

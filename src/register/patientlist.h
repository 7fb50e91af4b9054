#pragma once

#include "database.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <unordered_map>
#include <optional>
#include <vector>

namespace corvalen {

/**
 * The patient register's list: the three state tables, the list icon rule, the doctor filter and
 * the one fill that reads the open record set into the list model. The main window's tree
 * `病人列表框` shows column 0 of the model (name or diagnosis, with the icon) and its hidden list
 * `列表框` column 1 (the inpatient number as decimal text), so both always hold the same items in
 * the same order, however many patients the ward has discharged.
 */

enum class PatientState { InHospital, PendingSettlement, Discharged };

/** `在院病人`, `待结病人`, `出院病人`. */
QString PatientTableName(PatientState state);
/** "在院患者", "待结患者", "出院患者". */
QString PatientCountWord(PatientState state);
/** The count label: the state's word, N and "人", without spaces. */
QString PatientCountText(PatientState state, int count);

/** Image index by sex and age: "女" 4 (≤ 10), 0 (11 to 69), 2 (≥ 70); anything else 5, 1, 3. */
int ListIconIndex(const QString &sex, int age);
/** The six list pictures, drawn here: woman and man as adult (0, 1), elder (2, 3), child (4, 5). */
QIcon PatientListIcon(int index);

/** 全科: no criterion (all rows); otherwise 主管医生='<doctor>' with the doctor's name bound as is. */
std::optional<Criterion> DoctorFilter(bool wholeDepartment, const QString &doctor);

/** The eleven editing buttons of the toolbar that the state commands switch together. */
inline constexpr std::array<int, 11> EditingSlots{3, 5, 7, 8, 10, 12, 22, 23, 25, 26, 27};

/** What the tree's items show: the name, or the diagnosis (list variant 按诊断列表). */
enum class ListText { Name, Diagnosis };

/** One listed patient, as the fill reads it (the current patient is never touched by a fill). */
struct PatientListRow {
    int inpatientNumber = 0;
    QString name;
    QString sex;
    int age = 0;
    QString diagnosis;          // read by the diagnosis variant only
};

/**
 * Column 0: text and icon of a tree item; column 1: the inpatient number as decimal text.
 * A list filled from a record set holds only where its rows are stored and reads the rows that are
 * looked at (what a view shows, what a screen reader walks, what a command asks for) a page at a
 * time, so a million discharged patients cost a few megabytes and show as soon as the engine has
 * found them.
 */
class PatientListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TextColumn = 0, NumberColumn = 1 };

    explicit PatientListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    void clear();
    /** A list of rows given here (a short list made without a table). */
    void setRows(std::vector<PatientListRow> rows, ListText text);
    /** The records of `list` in its order; their fields (住院号, 姓名, 性别, 年龄, 诊断) are read when looked at. */
    void setList(DbRowList list, ListText text);
    /** Every listed row, read now: for short lists. */
    std::vector<PatientListRow> rows() const;
    /** The row at `row`; an empty row outside the list. */
    PatientListRow row(int row) const;
    ListText listText() const { return m_text; }
    /** The 列表框 item at `row`: the inpatient number as decimal text, empty outside the list. */
    QString numberText(int row) const;
    /** The tree item's text at `row`. */
    QString itemText(int row) const;
    int iconIndex(int row) const;

private:
    struct Page {
        std::vector<PatientListRow> rows;
        std::vector<qint8> icons;
    };
    static constexpr int kPageRows = 256;
    static constexpr std::size_t kPagesKept = 64;

    /** The page holding `row`, read when not held; nothing outside the list. */
    const Page *pageOf(int row) const;
    const PatientListRow *rowAt(int row) const;

    DbRowList m_list;
    std::vector<PatientListRow> m_given;
    std::vector<qint8> m_givenIcons;
    ListText m_text = ListText::Name;
    std::array<QIcon, 6> m_pictures;
    mutable std::unordered_map<int, Page> m_pages;
    mutable std::deque<int> m_pageOrder; // oldest first; the oldest goes when too many are held
};

/**
 * FillPatientList: lists every record that the open record set lets through, in its order, in the
 * model (text by `text`). Opens, filters and closes nothing: the caller leaves the set opened,
 * filtered and ordered, and its recordCount is the number listed. Returns false, with the model
 * empty, when the connection's file failed before or during the read (DbFailed): a list read
 * from a damaged or locked file is never shown as the whole list.
 */
bool FillPatientList(RecordSet &set, DbConnection &connection, PatientListModel &model,
                     ListText text = ListText::Name);

/**
 * The user names of table `用户` for the doctor filter, in table order, without the first stored
 * row (the login window's own). Connects `connection` to mbk.mdb and leaves `set` open on `用户`;
 * an empty list when the file cannot be opened.
 */
QStringList ReadDoctorNames(DbConnection &connection, RecordSet &set, const QString &mbkPath,
                            const QString &password);

} // namespace corvalen

/*
 * Gives each patient state its table name and count wording, picks and draws one of six 16-pixel
 * list pictures by sex and age, builds the doctor filter and fills the two-column list model from
 * an open record set. FillPatientList copies each record into a PatientListRow in the set's order
 * and hands the whole vector to setRows. setRows works out each row's picture index once, so
 * data() only looks it up among the six pictures drawn when the model is made. ReadDoctorNames
 * reads the 用户 column and drops its first row.
 */
#include "patientlist.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace corvalen {

QString PatientTableName(PatientState state)
{
    switch (state) {
    case PatientState::InHospital: return QStringLiteral("在院病人");
    case PatientState::PendingSettlement: return QStringLiteral("待结病人");
    case PatientState::Discharged: return QStringLiteral("出院病人");
    }
    // Reached only for a value outside the three enumerators, which gets an empty name.
    return {};
}

QString PatientCountWord(PatientState state)
{
    switch (state) {
    case PatientState::InHospital: return QStringLiteral("在院患者");
    case PatientState::PendingSettlement: return QStringLiteral("待结患者");
    case PatientState::Discharged: return QStringLiteral("出院患者");
    }
    return {};
}

QString PatientCountText(PatientState state, int count)
{
    // Example: Discharged with 3 gives "出院患者3人".
    return PatientCountWord(state) + QString::number(count) + QStringLiteral("人");
}

// Any sex other than "女", the empty string included, counts as a man. Examples: "女" aged 10 gives
// 4; "男" aged 70 gives 3; "女" aged 11 gives 0.
int ListIconIndex(const QString &sex, int age)
{
    const bool woman = sex == QStringLiteral("女");
    if (age <= 10)
        return woman ? 4 : 5;
    if (age >= 70)
        return woman ? 2 : 3;
    return woman ? 0 : 1;
}

QIcon PatientListIcon(int index)
{
    // An index outside 0 to 5 gets a null icon.
    if (index < 0 || index > 5)
        return {};
    // Even indices are women, and each pair of indices is one age: index 3 is a man, elder.
    const bool woman = index % 2 == 0;
    enum { Adult, Elder, Child } const age = index < 2 ? Adult : (index < 4 ? Elder : Child);

    constexpr int side = 16;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    const QColor body = woman ? QColor(214, 76, 120) : QColor(52, 101, 164);
    const QColor skin(240, 200, 160);
    const QColor hair = age == Elder ? QColor(190, 190, 190) : QColor(70, 50, 30);
    // A child is drawn smaller and lower, so the three ages read apart at list size.
    const qreal scale = age == Child ? 0.72 : 1.0;
    // Scales about the horizontal centre and moves the figure down. For a child, x becomes 8 +
    // 0.72·(x − 8) and y becomes 4.16 + 0.72·y, so the hem at 15.5 lands at about 15.3 and stays
    // inside the 16-pixel square.
    p.translate(side / 2.0, age == Child ? side * 0.26 : 0.0);
    p.scale(scale, scale);
    p.translate(-side / 2.0, 0);

    p.setPen(Qt::NoPen);
    p.setBrush(hair);
    // The hair ellipse is painted first and the face over it, so the hair shows only as a rim
    // above the face.
    p.drawEllipse(QRectF(4.5, 0.5, 7, 6.5));
    p.setBrush(skin);
    p.drawEllipse(QRectF(5.2, 1.8, 5.6, 5.4));
    p.setBrush(body);
    QPainterPath shape;
    if (woman) { // a dress widening to the hem
        shape.moveTo(6, 7.5);
        shape.lineTo(10, 7.5);
        shape.lineTo(13, 15.5);
        shape.lineTo(3, 15.5);
    } else {     // shirt and trousers
        shape.addRoundedRect(QRectF(4.5, 7.5, 7, 8), 1.5, 1.5);
    }
    shape.closeSubpath();
    p.drawPath(shape);
    if (age == Elder) { // a walking stick
        p.setPen(QPen(QColor(120, 80, 40), 1.2));
        p.drawLine(QPointF(13.5, 9), QPointF(13.5, 15.5));
        p.drawLine(QPointF(12.2, 9), QPointF(13.5, 9));
    }
    // The painter must be finished before the pixmap is turned into an icon.
    p.end();
    return QIcon(pixmap);
}

std::optional<Criterion> DoctorFilter(bool wholeDepartment, const QString &doctor)
{
    // No criterion means every row of the set is listed.
    if (wholeDepartment)
        return std::nullopt;
    return Criterion::equals(QStringLiteral("主管医生"), doctor);
}

PatientListModel::PatientListModel(QObject *parent) : QAbstractTableModel(parent)
{
    // The six pictures are drawn once here, and data() hands them out by index.
    for (int i = 0; i < 6; ++i)
        m_pictures[static_cast<std::size_t>(i)] = PatientListIcon(i);
}

int PatientListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PatientListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PatientListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The number column carries display text only, with no picture.
    if (index.column() == NumberColumn)
        return role == Qt::DisplayRole ? QVariant(numberText(index.row())) : QVariant();
    switch (role) {
    case Qt::DisplayRole: return itemText(index.row());
    case Qt::DecorationRole:
        // m_icons runs parallel to m_rows, and the row was bounds-checked above, so the index is
        // never -1 here.
        return m_pictures[static_cast<std::size_t>(iconIndex(index.row()))];
    default: return {};
    }
}

void PatientListModel::clear()
{
    // An empty model skips the reset, so views are not told of a change that did not happen.
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    m_icons.clear();
    endResetModel();
}

void PatientListModel::setRows(std::vector<PatientListRow> rows, ListText text)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_text = text;
    // Rebuilt to the same length and order as m_rows, so iconIndex can index both with the same
    // row.
    m_icons.clear();
    m_icons.reserve(m_rows.size());
    for (const PatientListRow &row : m_rows)
        m_icons.push_back(static_cast<qint8>(ListIconIndex(row.sex, row.age)));
    endResetModel();
}

QString PatientListModel::numberText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return QString::number(m_rows[static_cast<std::size_t>(row)].inpatientNumber);
}

QString PatientListModel::itemText(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const PatientListRow &r = m_rows[static_cast<std::size_t>(row)];
    return m_text == ListText::Diagnosis ? r.diagnosis : r.name;
}

int PatientListModel::iconIndex(int row) const
{
    if (row < 0 || row >= rowCount())
        return -1;
    return m_icons[static_cast<std::size_t>(row)];
}

bool FillPatientList(RecordSet &set, DbConnection &connection, PatientListModel &model,
                     ListText text)
{
    // Cleared first, so a failed read that returns early leaves the list empty rather than stale.
    model.clear();
    DbMoveFirst(set);
    const int count = recordCount(set);
    std::vector<PatientListRow> rows;
    // A negative count is clamped for the reserve, and the loop then runs zero times.
    rows.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        PatientListRow row;
        DbReadInt(set, QStringLiteral("住院号"), row.inpatientNumber);
        DbReadText(set, QStringLiteral("姓名"), row.name);
        DbReadText(set, QStringLiteral("性别"), row.sex);
        DbReadInt(set, QStringLiteral("年龄"), row.age);
        // The diagnosis is shown only by the diagnosis variant; the name list never reads it back.
        if (text == ListText::Diagnosis)
            DbReadText(set, QStringLiteral("诊断"), row.diagnosis);
        rows.push_back(std::move(row));
        DbMoveNext(set);
    }
    // Checked once, after all reads: a failure before or during the loop throws away every row
    // read.
    if (DbFailed(connection) == 1)
        return false;
    model.setRows(std::move(rows), text);
    return true;
}

QStringList ReadDoctorNames(DbConnection &connection, RecordSet &set, const QString &mbkPath,
                            const QString &password)
{
    // No message and no doctor for a file that cannot be read: the combo then stays empty.
    DbColumnRead read = DbReadColumn(connection, set, mbkPath, password, QStringLiteral("用户"),
                                     QStringLiteral("用户"));
    // The first stored row belongs to the login window (who signed in last), not to a doctor.
    if (!read.values.isEmpty())
        read.values.removeFirst();
    return read.values;
}

} // namespace corvalen

#include "patientlist.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace corvalen {

QString PatientTableName(PatientState state)
{
    switch (state) {
    case PatientState::InHospital: return QStringLiteral("在院病人");
    case PatientState::PendingSettlement: return QStringLiteral("待结病人");
    case PatientState::Discharged: return QStringLiteral("出院病人");
    }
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
    return PatientCountWord(state) + QString::number(count) + QStringLiteral("人");
}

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
    if (index < 0 || index > 5)
        return {};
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
    p.translate(side / 2.0, age == Child ? side * 0.26 : 0.0);
    p.scale(scale, scale);
    p.translate(-side / 2.0, 0);

    p.setPen(Qt::NoPen);
    p.setBrush(hair);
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
    p.end();
    return QIcon(pixmap);
}

std::optional<Criterion> DoctorFilter(bool wholeDepartment, const QString &doctor)
{
    if (wholeDepartment)
        return std::nullopt;
    return Criterion::equals(QStringLiteral("主管医生"), doctor);
}

namespace {

// The fields a list row is made of, in the order the model reads them.
const QStringList kListFields = {QStringLiteral("住院号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                                 QStringLiteral("年龄"), QStringLiteral("诊断")};

// As the record set reads an integer field: empty or unreadable is 0, a real is rounded.
int ListInt(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double)
        return int(std::llround(value.toDouble()));
    if (value.typeId() == QMetaType::LongLong)
        return int(value.toLongLong());
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok, 10);
    return ok ? number : 0;
}

QString ListString(const QVariant &value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

} // namespace

PatientListModel::PatientListModel(QObject *parent) : QAbstractTableModel(parent)
{
    for (int i = 0; i < 6; ++i)
        m_pictures[static_cast<std::size_t>(i)] = PatientListIcon(i);
}

int PatientListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_list.size() > 0 ? m_list.size() : static_cast<int>(m_given.size());
}

int PatientListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant PatientListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (index.column() == NumberColumn)
        return role == Qt::DisplayRole ? QVariant(numberText(index.row())) : QVariant();
    switch (role) {
    case Qt::DisplayRole: return itemText(index.row());
    case Qt::DecorationRole: {
        const int icon = iconIndex(index.row());
        return icon >= 0 ? QVariant(m_pictures[static_cast<std::size_t>(icon)]) : QVariant();
    }
    default: return {};
    }
}

void PatientListModel::clear()
{
    if (rowCount() == 0 && m_pages.empty())
        return;
    beginResetModel();
    m_list = DbRowList();
    m_given.clear();
    m_givenIcons.clear();
    m_pages.clear();
    m_pageOrder.clear();
    endResetModel();
}

void PatientListModel::setRows(std::vector<PatientListRow> rows, ListText text)
{
    beginResetModel();
    m_list = DbRowList();
    m_pages.clear();
    m_pageOrder.clear();
    m_given = std::move(rows);
    m_text = text;
    m_givenIcons.clear();
    m_givenIcons.reserve(m_given.size());
    for (const PatientListRow &row : m_given)
        m_givenIcons.push_back(static_cast<qint8>(ListIconIndex(row.sex, row.age)));
    endResetModel();
}

void PatientListModel::setList(DbRowList list, ListText text)
{
    beginResetModel();
    m_given.clear();
    m_givenIcons.clear();
    m_pages.clear();
    m_pageOrder.clear();
    m_list = std::move(list);
    m_text = text;
    endResetModel();
}

const PatientListModel::Page *PatientListModel::pageOf(int row) const
{
    if (row < 0 || row >= m_list.size())
        return nullptr;
    const int page = row / kPageRows;
    if (const auto held = m_pages.find(page); held != m_pages.end())
        return &held->second;
    std::vector<QVariantList> read;
    // A page that cannot be read (the file failed since the fill) shows empty rows; the
    // failure is on the connection for the next command to tell.
    m_list.read(page * kPageRows, kPageRows, &read);
    const int first = page * kPageRows;
    const int size = std::min(kPageRows, m_list.size() - first);
    Page filled;
    filled.rows.resize(static_cast<std::size_t>(size));
    filled.icons.resize(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i) {
        PatientListRow &r = filled.rows[static_cast<std::size_t>(i)];
        if (i < int(read.size()) && read[static_cast<std::size_t>(i)].size() == kListFields.size()) {
            const QVariantList &v = read[static_cast<std::size_t>(i)];
            r.inpatientNumber = ListInt(v.at(0));
            r.name = ListString(v.at(1));
            r.sex = ListString(v.at(2));
            r.age = ListInt(v.at(3));
            r.diagnosis = ListString(v.at(4));
        }
        filled.icons[static_cast<std::size_t>(i)] = static_cast<qint8>(ListIconIndex(r.sex, r.age));
    }
    if (m_pageOrder.size() >= kPagesKept) {
        m_pages.erase(m_pageOrder.front());
        m_pageOrder.pop_front();
    }
    m_pageOrder.push_back(page);
    return &m_pages.emplace(page, std::move(filled)).first->second;
}

const PatientListRow *PatientListModel::rowAt(int row) const
{
    if (m_list.size() > 0) {
        const Page *page = pageOf(row);
        return page ? &page->rows[static_cast<std::size_t>(row % kPageRows)] : nullptr;
    }
    if (row < 0 || row >= static_cast<int>(m_given.size()))
        return nullptr;
    return &m_given[static_cast<std::size_t>(row)];
}

std::vector<PatientListRow> PatientListModel::rows() const
{
    std::vector<PatientListRow> all;
    all.reserve(static_cast<std::size_t>(rowCount()));
    for (int i = 0; i < rowCount(); ++i)
        all.push_back(*rowAt(i));
    return all;
}

PatientListRow PatientListModel::row(int row) const
{
    const PatientListRow *r = rowAt(row);
    return r ? *r : PatientListRow();
}

QString PatientListModel::numberText(int row) const
{
    const PatientListRow *r = rowAt(row);
    return r ? QString::number(r->inpatientNumber) : QString();
}

QString PatientListModel::itemText(int row) const
{
    const PatientListRow *r = rowAt(row);
    if (!r)
        return {};
    return m_text == ListText::Diagnosis ? r->diagnosis : r->name;
}

int PatientListModel::iconIndex(int row) const
{
    if (m_list.size() > 0) {
        const Page *page = pageOf(row);
        return page ? page->icons[static_cast<std::size_t>(row % kPageRows)] : -1;
    }
    if (row < 0 || row >= static_cast<int>(m_givenIcons.size()))
        return -1;
    return m_givenIcons[static_cast<std::size_t>(row)];
}

bool FillPatientList(RecordSet &set, DbConnection &connection, PatientListModel &model,
                     ListText text)
{
    model.clear();
    DbRowList list = set.rowList(kListFields);
    if (DbFailed(connection) == 1)
        return false;
    model.setList(std::move(list), text);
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

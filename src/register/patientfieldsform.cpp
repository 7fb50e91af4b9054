/*
 * Creates the inputs shared by the registration and edit windows, reads their typed texts, fills
 * the doctor and diagnosis lists from 库.mdb and resizes the date and doctor controls. The
 * constructor creates the widgets in one fixed order, which sets the tab order. FitToTexts runs at
 * construction, after each list fill and on every change to the doctor text, because each of these
 * can change the width that is needed. Input converts full-width digits, but only in the three
 * number boxes.
 */
#include "patientfieldsform.h"

#include "attendingdoctors.h"
#include "textfit.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvalen {

namespace {

/** A Chinese input method types full-width digits (１２３); a number box takes them as the digits they are. */
QString AsciiDigits(QString text)
{
    // U+FF10 to U+FF19 are the full-width digits in order. For example, '３' is 0xFF13 and becomes
    // '0' + 3, which is '3'. Any other character is left alone, so the number checks still see
    // letters and blanks.
    for (QChar &c : text) {
        if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            c = QChar(u'0' + (c.unicode() - 0xFF10));
    }
    return text;
}

// The widget comes back with its own type, so it can be created, named and placed in one
// expression and assigned to a typed member.
template <typename W> W *Place(W *widget, const QString &name, const QRect &rect)
{
    widget->setObjectName(name);
    widget->setGeometry(rect);
    return widget;
}

template <typename W> W *Place(W *widget, const QString &name, int x, int y, int w, int h)
{
    return Place(widget, name, QRect(x, y, w, h));
}

QLabel *Label(QWidget *parent, const QString &text, const QRect &rect)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(rect);
    return label;
}

// Every label made this way is 20 pixels high; the width defaults to 72.
QLabel *Label(QWidget *parent, const QString &text, int x, int y, int w = 72)
{
    return Label(parent, text, QRect(x, y, w, 20));
}

} // namespace

PatientFieldsForm::PatientFieldsForm(QWidget *parent, const PatientFieldsPlaces &places)
{
    auto *heading = Place(new QLabel(places.heading, parent), QStringLiteral("透明标签6"), places.headingRect);
    QFont font = heading->font();
    font.setPointSize(14);
    font.setBold(true);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);

    Label(parent, QStringLiteral("姓  名："), 16, 56, 64);
    name = Place(new QLineEdit(parent), QStringLiteral("编辑框1"), 80, 56, 64, 20);
    Label(parent, QStringLiteral("年龄："), 152, 56, 40);
    age = Place(new QLineEdit(parent), QStringLiteral("编辑框2"), 192, 56, 24, 20);
    Label(parent, QStringLiteral("性别："), 232, 56, 48);
    sex = Place(new QComboBox(parent), QStringLiteral("组合框2"), 280, 56, 48, 20);
    sex->setEditable(true);
    sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    // No index is chosen, so the editable combo starts empty rather than showing the first item.
    sex->setCurrentIndex(-1);

    Label(parent, QStringLiteral("床  号："), 16, 96, 64);
    bed = Place(new QLineEdit(parent), QStringLiteral("编辑框5"), places.bed);
    Label(parent, QStringLiteral("住院号："), places.numberLabel);
    number = Place(new QLineEdit(parent), QStringLiteral("编辑框3"), places.number);

    Label(parent, QStringLiteral("入院日期"), 8, 128);
    admission = Place(new QDateTimeEdit(parent), QStringLiteral("日期框1"), 80, 128, 128, 20);
    admission->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    admission->setCalendarPopup(true);
    m_doctorLabel = Label(parent, QStringLiteral("主管医生"), 216, 128, 64);
    doctor = Place(new QComboBox(parent), QStringLiteral("组合框3"), places.doctor);
    doctor->setEditable(true);

    Label(parent, QStringLiteral("家庭住址："), 8, 168);
    address = Place(new QLineEdit(parent), QStringLiteral("编辑框4"), 80, 168, 256, 20);
    Label(parent, QStringLiteral("西医诊断："), 8, 216);
    diagnosis = Place(new QComboBox(parent), QStringLiteral("组合框1"), 80, 216, 192, 20);
    diagnosis->setEditable(true);
    ok = Place(new QPushButton(places.okText, parent), QStringLiteral("登记按钮"), 288, 216, 56, 24);
    // With auto-default off, the button does not become the dialog's default, so Enter in an edit
    // box does not press it.
    ok->setAutoDefault(false);

    // The doctor combo's designed place is kept: its x and width are lower bounds, and its y and
    // height never change.
    m_doctorDesign = places.doctor;
    // The window is the context of the connection, so the lambda goes away with the window, which
    // owns this form.
    QObject::connect(doctor, &QComboBox::editTextChanged, parent, [this] { FitToTexts(); });
    FitToTexts();
}

void PatientFieldsForm::FitToTexts()
{
    // The form's 128 pixels were made for another face: the date box takes the width its date and
    // time need, and the doctor's label and box move along within the window.
    admission->resize(std::max(128, admission->sizeHint().width()), admission->height());
    // The label stays at x 216 or at least 5 pixels right of the date box. A box at x 80 that is
    // 140 wide has right() = 219, so the label moves to 224.
    const int labelLeft = std::max(216, admission->geometry().right() + 5);
    m_doctorLabel->move(labelLeft, m_doctorLabel->y());
    // With the label at 224 and 64 wide, its right() is 287, so the combo starts at 288, never
    // left of the designed 280.
    const int doctorLeft = std::max(m_doctorDesign.x(), m_doctorLabel->geometry().right() + 1);
    const QWidget *window = doctor->parentWidget();
    // The space up to 6 pixels from the window's right edge, counting the window as at least 368
    // wide: 368 − 6 − 288 = 74.
    const int room = std::max(window->width(), 368) - 6 - doctorLeft;
    const int wanted = std::max(m_doctorDesign.width(),
                                ComboWidthForItems(*doctor, {doctor->currentText()}));
    // The width wanted for the current text is cut to the room available. A long doctor name is
    // clipped rather than pushed past the window.
    doctor->setGeometry(doctorLeft, m_doctorDesign.y(), std::min(wanted, room), m_doctorDesign.height());
    FitComboListToItems(*doctor);
    FitComboListToItems(*diagnosis);
}

// The combos give their current text, which includes typed text that is in no list item.
PatientFieldInput PatientFieldsForm::Input() const
{
    PatientFieldInput input;
    input.name = name->text();
    input.doctor = doctor->currentText();
    input.ageText = AsciiDigits(age->text());
    input.numberText = AsciiDigits(number->text());
    input.address = address->text();
    input.diagnosis = diagnosis->currentText();
    input.sex = sex->currentText();
    input.admission = admission->dateTime();
    input.bedText = AsciiDigits(bed->text());
    return input;
}

void PatientFieldsForm::FillLists(DbConnection &connection, RecordSet &set, const QString &libraryPath,
                                  const QString &password, const QStringList &filterNames)
{
    // Kept for filterNames, which the edit window passes to the doctor check when OK is pressed.
    m_filterNames = filterNames;
    FillComboFromTable(doctor, connection, set, libraryPath, password, QStringLiteral("主管医生"),
                       QStringLiteral("医生姓名"));
    QStringList rows;
    for (int i = 0; i < doctor->count(); ++i)
        rows << doctor->itemText(i);
    const QStringList offered = OfferedDoctors(rows, filterNames);
    // The list is rebuilt only when the filter drops rows. The rebuild also clears the choice, so
    // nothing is chosen in the combo.
    if (offered != rows) {
        doctor->clear();
        doctor->addItems(offered);
        doctor->setCurrentIndex(-1);
    }
    FillComboFromTable(diagnosis, connection, set, libraryPath, password, QStringLiteral("疾病名称"),
                       QStringLiteral("疾病名称"));
    // Fitting comes last because the new items change the widths of the drop-down lists.
    FitToTexts();
}

} // namespace corvalen

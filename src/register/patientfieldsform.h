#pragma once

#include "database.h"
#include "patientedit.h"

#include <QRect>
#include <QString>
#include <QStringList>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace corvalen {

/** Where the registration and edit windows place the few controls they do not place alike. */
struct PatientFieldsPlaces {
    QString heading;    // 透明标签6's text
    QRect headingRect;  // 透明标签6
    QRect bed;          // 编辑框5
    QRect numberLabel;  // "住院号："
    QRect number;       // 编辑框3
    QRect doctor;       // 组合框3
    QString okText;     // 登记按钮's text
};

/**
 * The general-data inputs the registration and edit windows share: the heading, the labelled edit
 * boxes and combos and the 登记按钮, created on `parent` in one order (and so one tab order) with
 * the objectNames both windows use. The window connects the button and fills the values.
 */
class PatientFieldsForm {
public:
    PatientFieldsForm(QWidget *parent, const PatientFieldsPlaces &places);

    /** The texts as typed, for CheckPatientFields. */
    PatientFieldInput Input() const;

    /**
     * 组合框3 from the rows of 主管医生 that the doctor filter lists (`filterNames`, the users; all
     * rows when there are none) and 组合框1 from 疾病名称 of 库.mdb, nothing chosen in either.
     */
    void FillLists(DbConnection &connection, RecordSet &set, const QString &libraryPath,
                   const QString &password, const QStringList &filterNames);
    /** The names the doctor filter lists, as FillLists was given them. */
    const QStringList &filterNames() const { return m_filterNames; }

    QLineEdit *name = nullptr;          // 编辑框1
    QLineEdit *age = nullptr;           // 编辑框2
    QComboBox *sex = nullptr;           // 组合框2
    QLineEdit *bed = nullptr;           // 编辑框5
    QLineEdit *number = nullptr;        // 编辑框3
    QDateTimeEdit *admission = nullptr; // 日期框1
    QComboBox *doctor = nullptr;        // 组合框3
    QLineEdit *address = nullptr;       // 编辑框4
    QComboBox *diagnosis = nullptr;     // 组合框1
    QPushButton *ok = nullptr;          // 登记按钮

    /** The date box and the doctor box as wide as their texts, the doctor's label moving along. */
    void FitToTexts();

private:
    QStringList m_filterNames;
    QLabel *m_doctorLabel = nullptr;
    QRect m_doctorDesign;
};

} // namespace corvalen

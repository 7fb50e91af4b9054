#pragma once

#include <QDateTime>
#include <QString>

namespace corvalen {

class Prompter;
struct Settings;

/** The font description handed to the document component: bold, size in points, face. */
struct FontRecord {
    bool bold = false;
    int size = 9;
    QString face = QStringLiteral("宋体");
    bool operator==(const FontRecord &) const = default;
};

/** The current patient: loaded from the selected row, read by the record documents. */
struct PatientInfo {
    QString patientName;
    int inpatientNumber = 0;
    QString patientSex;
    int patientAge = 0;
    QString patientAddress;
    QString patientDiagnosis;
    QDateTime admissionDateTime;
    int bedNumber = 0;
    QString attendingDoctor;
    QString admissionDateText;
};

/**
 * The program-wide values that carry state between handlers. One instance lives for the run and is
 * passed by reference to every window that reads or writes it; there are no globals.
 */
struct ProgramValues {
    QString runDirectory;      // the program's folder, no trailing separator
    QString currentUserName;
    QString userLevel;
    QString userPassword;      // the login window's only; never a clear password (see LoginWindow)
    QString hospitalName;
    PatientInfo currentPatient;
    FontRecord documentFont;
    QDateTime dischargeDateTime;
    int stayDays = 0;
    // The 住院号 of the patient each discharge value was made for (0: none yet), so that the
    // Western front page never takes another patient's discharge.
    int dischargeDateTimeFor = 0;
    int stayDaysFor = 0;

    Prompter *prompter = nullptr;
    const Settings *settings = nullptr;

    /** runDirectory + "/" + relative, built with '/'. */
    QString path(const QString &relative) const;
};

} // namespace corvalen

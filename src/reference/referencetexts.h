#pragma once

#include <QString>

namespace corvalen {

// The fixed texts of the reference windows. Lines are separated by '\n', the way the edit boxes
// give their text back.

QString SolarTermsText();
QString JoaScoreText();
QString CervicalTypesText();
QString HepatitisBPanelText();
QString InternalDiseasesText();        // "内科疾病"
QString SurgicalDiseasesText();        // "外科疾病"
QString GynaePaediatricDiseasesText(); // "妇儿科疾病"
QString RheumaticBoneDiseasesText();   // "风湿骨病"

} // namespace corvalen

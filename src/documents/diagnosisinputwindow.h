#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QComboBox;
class QPushButton;

namespace corvalen {

/**
 * DiagnosisInputWindow: asks for the diagnosis under which "保存为模板" stores the shown document
 * as a user template. The combo `组合框1` offers a few diagnoses and takes any typed text. "确  定"
 * hands the text to `save`; the window closes when it reports the template stored and stays open
 * otherwise, so a refused name can be corrected. "取  消" closes it with nothing saved.
 */
class DiagnosisInputWindow : public QDialog {
    Q_OBJECT
public:
    using SaveTemplate = std::function<bool(const QString &diagnosis)>;
    explicit DiagnosisInputWindow(SaveTemplate save, QWidget *parent = nullptr);

    void OnDiagnosisInputOk();
    void OnDiagnosisInputCancel();

    QComboBox *diagnosisBox() const { return m_diagnosis; }

private:
    SaveTemplate m_save;
    QComboBox *m_diagnosis = nullptr; // 组合框1
};

} // namespace corvalen

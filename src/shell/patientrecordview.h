#pragma once

#include "documentsession.h"
#include "mainwindowparts.h"
#include "patientlist.h"

#include <QObject>
#include <QString>

#include <optional>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace corvalen {

enum class NameLineForm;

/** The patient whose records the view shows: the list's state it was chosen from, and its row. */
struct ShownPatient {
    PatientState state = PatientState::InHospital;
    int number = 0;   // 住院号
    QString name;     // 姓名 as the row held it when chosen; the record files are named by it
};

/**
 * The patient layout's right side and its information box: the shown patient (one value, set when
 * a patient is chosen and cleared when the document area closes), the editing rights, the record
 * tabs' files and the commands on them (保存, 保存格式, 删除), the record library and the user
 * templates, the zoom and prescription combos. It owns its controls, which stand on the frame's
 * client area under their form names.
 */
class PatientRecordView : public QObject, public DocumentOwner {
    Q_OBJECT
public:
    explicit PatientRecordView(const MainWindowParts &parts, QObject *parent = nullptr);

    // Patient selection
    /**
     * Opens the row `numberText` of the table of `state`: the current patient, the editing rights,
     * the information box, the tabs and the first record. A row that is gone (moved or deleted
     * since the list was read) or cannot be read is told, and no patient stays open.
     */
    void OnPatientSelected(std::optional<PatientState> state, const QString &numberText);
    void EditingRights();
    const std::optional<ShownPatient> &shownPatient() const { return m_shown; }

    // Record tabs and files
    void OnRecordTabChanged();
    /** True when the shown record was written. */
    bool OnMenuSave();
    void OnDeleteRecordDocument();
    void OnMenuSaveFormat();
    /** The user may change the shown patient's records (editing rights of the signed-in user). */
    bool mayChangeRecord() const;

    // Record library and user templates
    void OnMenuOpenRecordLibrary();
    void OnLoadTemplateButton();
    /** Loads DiagnosisInputWindow modally; its "确  定" runs SaveUserTemplate. */
    void OnSaveAsTemplateButton();
    /**
     * Writes the shown document to `病历模板` under the diagnosis; false, with a message and no file,
     * when the name is refused or the write fails.
     */
    bool SaveUserTemplate(const QString &diagnosis);

    /** Fills `组合框3` from table `其他药物`; the failure message of the read, empty when it read. */
    QString FillPrescriptionComboBox();
    /** Closes the shown patient: document area, tabs, combos and super buttons hidden, box emptied. */
    void HideDocumentArea();
    /** 调用模板, 保存为模板 and 删除 act on the shown document: they leave with it. */
    void HideSuperButtons();
    /** Shows or hides the view's own controls as the frame's layout asks; no patient stays open. */
    void setShown(bool shown);
    void ShowZoomText();

    QPlainTextEdit *infoBox() const { return m_infoBox; }
    QComboBox *zoomCombo() const { return m_zoomCombo; }
    QComboBox *prescriptionCombo() const { return m_prescriptionCombo; }
    QPushButton *loadTemplateButton() const { return m_loadTemplateButton; }
    QPushButton *saveTemplateButton() const { return m_saveTemplateButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }

    // DocumentOwner
    bool MaySaveShownDocument() const override;
    bool SaveShownDocument() override { return OnMenuSave(); }
    QString ShownDocumentFile() const override;

private:
    /** A message and true when no document is shown for a user-template command. */
    bool RefuseWithoutDocument(const QString &message);
    /** RereadInHospitalPatient for the patient whose record is shown; nothing in the sample layout. */
    void RereadShownPatient();
    /** The record key of the current tab, by which the patient header is chosen. */
    QString ShownRecordKey() const;
    /** Opens a chosen file of `folder` in place of the shown record and writes the patient header. */
    void OpenWithPatientHeader(const QString &folder, NameLineForm form);
    bool sampleCaseLayout() const;

    MainWindowParts m_parts;
    ProgramValues &m_values;
    std::optional<ShownPatient> m_shown;

    QPlainTextEdit *m_infoBox = nullptr;          // 编辑框2
    QComboBox *m_zoomCombo = nullptr;             // 组合框2
    QComboBox *m_prescriptionCombo = nullptr;     // 组合框3
    QPushButton *m_loadTemplateButton = nullptr;  // 超级按钮3
    QPushButton *m_saveTemplateButton = nullptr;  // 超级按钮2
    QPushButton *m_deleteButton = nullptr;        // 超级按钮1
};

} // namespace corvalen

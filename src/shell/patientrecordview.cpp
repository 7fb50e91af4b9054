/*
 * Runs the patient layout's record side. It places its own controls on the client area, reads the
 * chosen patient's row from the database, and drives the tabs and the document component that show
 * that patient's records. m_shown marks the open patient: OnPatientSelected sets it only after the
 * row was read, and HideDocumentArea and setShown clear it. mayChangeRecord and ShownDocumentFile
 * check m_shown, and save and delete check it through mayChangeRecord before touching a file.
 * Writes go through doc::saveEwdFile and report its error, and the document session is told
 * through Opened, Settled or Refresh when a record opens, changes on disk or is closed.
 */
#include "patientrecordview.h"

#include "formplace.h"
#include "database.h"
#include "datetext.h"
#include "diagnosisinputwindow.h"
#include "documentcommands.h"
#include "documentcomponent.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "patientselection.h"
#include "programvalues.h"
#include "prompter.h"
#include "recordfiles.h"
#include "recordlibrary.h"
#include "recordtabs.h"
#include "recordtypes.h"
#include "statusbar.h"
#include "toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace corvalen {

namespace {

// Shared by save and save-format, which refuse when the document shows a file that could not be
// read.
const QString kDamagedRecordNotSaved = QStringLiteral("病历文件已损坏，未保存。");
const QString kNoDocumentForTemplate = QStringLiteral("病历未打开，无法保存为模板！");
// Another copy of the program may have moved or deleted the row since the list was read.
const QString kPatientGone = QStringLiteral("该病人已不在当前列表中（可能已被转出或删除），请重新显示病人列表。");


} // namespace

// Each control is placed on the client area at a given position and size under its form name; the
// combos are editable with NoInsert, so typed text never becomes a list item.
PatientRecordView::PatientRecordView(const MainWindowParts &parts, QObject *parent)
    : QObject(parent), m_parts(parts), m_values(parts.values)
{
    QWidget *c = parts.client;
    m_infoBox = Place(new QPlainTextEdit(c), QStringLiteral("编辑框2"), 2, 456, 176, 170);
    m_infoBox->setReadOnly(true);
    m_zoomCombo = Place(new QComboBox(c), QStringLiteral("组合框2"), 688, 4, 72, 20);
    m_zoomCombo->setEditable(true);
    m_zoomCombo->setInsertPolicy(QComboBox::NoInsert);
    m_zoomCombo->addItems({QStringLiteral("显示比例"), QStringLiteral("75"), QStringLiteral("100"),
                           QStringLiteral("115"), QStringLiteral("125"), QStringLiteral("150")});
    m_prescriptionCombo = Place(new QComboBox(c), QStringLiteral("组合框3"), 760, 4, 88, 20);
    m_prescriptionCombo->setEditable(true);
    m_prescriptionCombo->setInsertPolicy(QComboBox::NoInsert);

    // Builds flat buttons with a pointing-hand cursor on the top row, each 23 high; for example,
    // the delete button spans x 912 to 952.
    const auto superButton = [c](const QString &text, const QString &name, int x, int w) {
        auto *button = Place(new QPushButton(text, c), name, x, 2, w, 23);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    m_loadTemplateButton = superButton(QStringLiteral("调用模板"), QStringLiteral("超级按钮3"), 776, 64);
    m_saveTemplateButton = superButton(QStringLiteral("保存为模板"), QStringLiteral("超级按钮2"), 840, 72);
    m_deleteButton = superButton(QStringLiteral("删除"), QStringLiteral("超级按钮1"), 912, 40);
    connect(m_deleteButton, &QPushButton::clicked, this, &PatientRecordView::OnDeleteRecordDocument);
    connect(m_loadTemplateButton, &QPushButton::clicked, this, &PatientRecordView::OnLoadTemplateButton);
    connect(m_saveTemplateButton, &QPushButton::clicked, this, &PatientRecordView::OnSaveAsTemplateButton);
}

// Needs both a layout callback and the SampleCase answer; without a callback the view acts as the
// patient layout.
bool PatientRecordView::sampleCaseLayout() const
{
    return m_parts.layout && m_parts.layout() == MainLayout::SampleCase;
}

void PatientRecordView::setShown(bool shown)
{
    // Clearing m_shown first means no patient counts as open after a layout change. The combos and
    // buttons are hidden even when shown is true, because only a patient selection shows them.
    m_shown.reset();
    for (QWidget *w : std::initializer_list<QWidget *>{m_zoomCombo, m_prescriptionCombo,
                                                       m_deleteButton, m_saveTemplateButton,
                                                       m_loadTemplateButton})
        w->hide();
    m_infoBox->setVisible(shown);
}

// ---------------------------------------------------------------------------------------------
// Patient selection

void PatientRecordView::OnPatientSelected(std::optional<PatientState> state, const QString &numberText)
{
    // The controls are shown before the row is read; if the read fails, HideDocumentArea hides
    // them again.
    doc::DocumentComponent *document = m_parts.document;
    document->show();
    m_prescriptionCombo->show();
    m_prescriptionCombo->setEditText(QStringLiteral("常用药物"));
    m_zoomCombo->show();
    m_loadTemplateButton->show();
    m_saveTemplateButton->show();
    m_deleteButton->show();
    m_parts.tabs->show();

    // The selection's own record set: nothing another command filtered or sorted reaches it.
    DbConnection connection;
    RecordSet set;
    bool found = false;
    // A missing state or an empty number skips the lookup and leaves found false. Otherwise, each
    // step goes on only when its call gives 1, and the row is looked up by 住院号 equal to numberText
    // in the table of that state.
    if (state && !numberText.isEmpty()
        && DbConnectAccess(connection, m_parts.libraryPath(), m_parts.databasePassword()) == 1) {
        DbSetConnection(set, connection);
        if (DbOpenTable(set, PatientTableName(*state)) == 1
            && DbFind(set, Criterion::equals(QStringLiteral("住院号"), numberText)) == 1) {
            // currentPatient is overwritten only when the row is found; on failure it keeps its
            // earlier values.
            m_values.currentPatient = ReadPatientRow(set);
            found = true;
        }
    }
    // Closed whether or not the table opened.
    DbCloseRecordSet(set);
    // The row could not be read, or is gone: the records of the patient shown before must not
    // stay open under the name the doctor clicked.
    const QString failure = DbFailureMessage(connection);
    // A found row is still refused when the connection reports a failure. An empty failure text
    // means the row was simply missing, which is told as kPatientGone.
    if (!found || !failure.isEmpty()) {
        HideDocumentArea();
        m_parts.session->Refresh();
        if (m_values.prompter)
            m_values.prompter->message(m_parts.client->window(), failure.isEmpty() ? kPatientGone : failure);
        return;
    }
    PatientInfo &patient = m_values.currentPatient;
    // Copies the state, number and name now, so later changes to currentPatient do not change
    // which files ShownDocumentFile names.
    m_shown = ShownPatient{*state, patient.inpatientNumber, patient.patientName};

    // Must follow the assignment of m_shown, because mayChangeRecord reads it.
    EditingRights();
    patient.admissionDateText = DatePartText(patient.admissionDateTime);
    m_parts.statusBar->setPartText(3, patient.attendingDoctor);
    m_infoBox->setPlainText(PatientInfoText(patient));
    // The combos are placed after the tabs are rebuilt, since their placement reads the tabs.
    RebuildRecordTabs(*m_parts.tabs, *document, m_values, m_parts.addItemCaption);
    PlaceDocumentCombos(*m_parts.tabs, *m_zoomCombo, *m_prescriptionCombo);
    ShowZoomText();
    // The session learns of the opened record only after the tabs, combos and zoom text are in
    // place.
    m_parts.session->Opened();
}

void PatientRecordView::EditingRights()
{
    if (IsSeniorLevel(m_values.userLevel))
        return; // the last list command already set the controls for the state shown
    // A single answer drives the whole menu and toolbar. When it is false, the editing slots,
    // state moves, replace and the add menu are disabled, while edit, delete, cut, paste and three
    // menus are hidden.
    const bool allowed = mayChangeRecord();
    m_parts.setEditingSlotsEnabled(allowed);
    m_parts.action(QStringLiteral("OnMenuEditPatient"))->setVisible(allowed);
    for (const char16_t *name : {u"OnMenuMoveToPending", u"OnMenuDischargePatient", u"OnMenuReturnPatient"})
        m_parts.action(QString::fromUtf16(name))->setEnabled(allowed);
    m_parts.action(QStringLiteral("OnMenuDeletePatient"))->setVisible(allowed);
    m_parts.menu(QStringLiteral("添加"))->menuAction()->setEnabled(allowed);
    m_parts.action(QStringLiteral("OnMenuReplace"))->setEnabled(allowed);
    m_parts.action(QStringLiteral("OnMenuCut"))->setVisible(allowed);
    m_parts.action(QStringLiteral("OnMenuPaste"))->setVisible(allowed);
    for (const char16_t *caption : {u"插入", u"表格", u"格式"})
        m_parts.menu(QString::fromUtf16(caption))->menuAction()->setVisible(allowed);
}

void PatientRecordView::ShowZoomText()
{
    m_zoomCombo->setEditText(ZoomComboText(m_parts.document->DocGetZoom()));
}

void PatientRecordView::HideSuperButtons()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_loadTemplateButton, m_saveTemplateButton,
                                                       m_deleteButton})
        w->hide();
}

void PatientRecordView::HideDocumentArea()
{
    // With m_shown empty, mayChangeRecord and ShownDocumentFile refuse until a patient is chosen
    // again.
    m_shown.reset();
    HideSuperButtons();
    m_parts.document->hide();
    m_zoomCombo->hide();
    m_prescriptionCombo->hide();
    m_parts.tabs->hide();
    m_infoBox->clear();
}

QString PatientRecordView::FillPrescriptionComboBox()
{
    // A new connection is made on each call. The combo is cleared before any read, so it ends
    // empty when the database does not open.
    DbConnection connection;
    RecordSet set;
    const bool connected =
        DbConnectAccess(connection, m_parts.libraryPath(), m_parts.databasePassword()) == 1;
    m_prescriptionCombo->clear();
    if (connected) {
        DbSetConnection(set, connection);
        DbOpenTable(set, QStringLiteral("其他药物"));
        // Steps from the first row for recordCount rows, appending each row's 方名 text in table
        // order.
        DbMoveFirst(set);
        const int count = recordCount(set);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            QString name;
            DbReadText(set, QStringLiteral("方名"), name);
            names.append(name);
            DbMoveNext(set);
        }
        m_prescriptionCombo->addItems(names);
    }
    DbCloseRecordSet(set);
    // No item is left selected, and the placeholder text is put back, as OnPatientSelected also
    // does.
    m_prescriptionCombo->setCurrentIndex(-1);
    m_prescriptionCombo->setEditText(QStringLiteral("常用药物"));
    return DbFailureMessage(connection);
}

// ---------------------------------------------------------------------------------------------
// Record tabs and files

bool PatientRecordView::mayChangeRecord() const
{
    // False with no shown patient; otherwise the rights rule decides, told whether the shown
    // patient came from the discharged list.
    return m_shown && EditingRightsAllow(m_shown->state == PatientState::Discharged, m_values);
}

bool PatientRecordView::MaySaveShownDocument() const
{
    // All conditions must hold: not the sample layout, tabs and document visible, and rights to
    // change the record.
    return !sampleCaseLayout() && !m_parts.tabs->isHidden() && !m_parts.document->isHidden()
           && mayChangeRecord();
}

QString PatientRecordView::ShownDocumentFile() const
{
    // Empty when nothing is shown. The name comes from m_shown rather than currentPatient, so the
    // file is the one named when the patient was chosen.
    if (!m_shown || m_parts.tabs->isHidden())
        return {};
    return RecordFileName(m_values.runDirectory, m_shown->name, m_shown->number, m_parts.tabs->currentKey());
}

void PatientRecordView::OnRecordTabChanged()
{
    // Loads the record of the tab that is now current, then refreshes the doctor's name, the zoom
    // text and the session.
    OpenCurrentRecord(*m_parts.tabs, *m_parts.document, m_values, false);
    m_parts.statusBar->setPartText(3, m_values.currentPatient.attendingDoctor);
    ShowZoomText();
    m_parts.session->Opened();
}

bool PatientRecordView::OnMenuSave()
{
    // The sample layout shows the library's documents, which nothing may overwrite or file.
    doc::DocumentComponent *document = m_parts.document;
    // These cases return false silently: no tabs, no rights, or the sample layout. The later
    // refusals each show a message.
    if (m_parts.tabs->isHidden() || !mayChangeRecord() || sampleCaseLayout())
        return false;
    Prompter *prompter = m_values.prompter;
    if (document->isHidden()) {
        prompter->message(m_parts.client->window(), QStringLiteral("文件不存在"));
        return false;
    }
    // The empty stand-in of an unreadable record file must never be written over it.
    if (document->DocShowsUnreadableFile()) {
        prompter->message(m_parts.client->window(), kDamagedRecordNotSaved);
        return false;
    }
    // Marked as modified before the write, so a failed write leaves the document marked.
    document->DocSetModified(true);
    // Ends any header or footer edit, so its text is part of what is written.
    document->DocGetPageLayoutObject()->DocEndHeaderFooterEdit();
    const QString path = ShownDocumentFile();
    if (path.isEmpty()) {
        prompter->message(m_parts.client->window(),
                          QStringLiteral("病人姓名或病历名称含有不能用于文件名的字符，病历未保存。"));
        return false;
    }
    // Saved through the file format directly, so that a failed write is never reported as saved.
    const doc::SaveResult saved = doc::saveEwdFile(path, document->document());
    if (!saved) {
        prompter->message(m_parts.client->window(), saved.error);
        return false; // the document keeps its changes, marked as modified
    }
    // Settled and the cleared modified mark come only after a successful write.
    m_parts.session->Settled(path);
    prompter->message(m_parts.client->window(), kFileSavedMessage);
    document->DocSetModified(false);
    return true;
}

void PatientRecordView::OnDeleteRecordDocument()
{
    // The same guard as save: no tabs, no rights or the sample layout end the command silently.
    if (m_parts.tabs->isHidden() || !mayChangeRecord() || sampleCaseLayout())
        return;
    const QString question = QStringLiteral("你确定要删除患者") + m_values.currentPatient.patientName
                             + m_parts.tabs->currentCaption()
                             + QStringLiteral("吗？\r\n\r\n   注意：删除后病历不可恢复！");
    if (m_values.prompter->message(m_parts.client->window(), question, {}, Prompter::Icon::Information,
                                   Prompter::Buttons::OkCancel)
        != Prompter::Answer::Ok)
        return;
    const QString path = RecordFileName(m_values, m_parts.tabs->currentKey());
    // An empty path skips the removal, but the tab is still removed.
    if (!path.isEmpty())
        QFile::remove(path);
    m_parts.session->Settled(path);
    m_parts.tabs->RemoveCurrentRecordTab();
    // The deleted record must not stay on screen under the tab that is now current.
    OnRecordTabChanged();
}

void PatientRecordView::OnMenuSaveFormat()
{
    doc::DocumentComponent *document = m_parts.document;
    // Unlike save, no shown patient or editing rights are needed here, only visible tabs outside
    // the sample layout.
    if (m_parts.tabs->isHidden() || sampleCaseLayout())
        return;
    if (document->DocShowsUnreadableFile()) {
        m_values.prompter->message(m_parts.client->window(), kDamagedRecordNotSaved);
        return;
    }
    const QString caption = m_parts.tabs->currentCaption();
    const QString question = QStringLiteral("你确定要更改") + caption
                             + QStringLiteral("格式，并替换原有格式吗？\r\n       注意：更改后原格式不可恢复！");
    if (m_values.prompter->message(m_parts.client->window(), question, {}, Prompter::Icon::Information,
                                   Prompter::Buttons::OkCancel)
        != Prompter::Answer::Ok)
        return;
    // The admission tab's format is stored per sex: the stem is patientSex followed by the
    // admission key. Any other tab uses its record key as the stem.
    const bool admission = caption == kAdmissionRecordKey;
    const QString stem = admission ? m_values.currentPatient.patientSex + kAdmissionRecordKey.toString()
                                   : m_parts.tabs->currentKey();
    // Either an empty stem or a name that FormatTemplateFileName refuses leaves the path empty.
    const QString path = stem.isEmpty() ? QString() : FormatTemplateFileName(m_values.runDirectory, stem);
    if (path.isEmpty()) {
        m_values.prompter->message(m_parts.client->window(), QStringLiteral("格式名称含有不能用于文件名的字符，格式未保存。"));
        return;
    }
    // One outcome: a failed write is told and nothing else; success speaks for the admission tab.
    const doc::SaveResult saved = doc::saveEwdFile(path, document->document());
    if (!saved) {
        m_values.prompter->message(m_parts.client->window(), saved.error);
        return;
    }
    if (admission)
        m_values.prompter->message(m_parts.client->window(), kFileSavedMessage);
    document->DocSetModified(false);
}

// ---------------------------------------------------------------------------------------------
// Record library and user templates

void PatientRecordView::OpenWithPatientHeader(const QString &folder, NameLineForm form)
{
    // The shared dialog's settings are rewritten on each call for .ewd files, opening in
    // values.path(folder).
    CommonFileDialog *dialog = m_parts.fileDialog;
    dialog->mode = CommonFileDialog::Mode::Open;
    dialog->settings.filter = QStringLiteral("病历(*.ewd)|*.ewd");
    dialog->settings.title = QStringLiteral("病历模板");
    dialog->settings.initialFolder = m_values.path(folder) + QLatin1Char('/');
    // Loaded into a hidden area, a file would be filled and saved unseen.
    const bool refused = form == NameLineForm::RecordLibrary
                             ? m_parts.document->isHidden()
                             : RefuseWithoutDocument(QStringLiteral("病历未打开，无法调用模板！"));
    // Nothing opens when the session does not allow leaving the shown record.
    if (refused || !m_parts.session->MayLeave())
        return;
    // currentPatient is read again before the dialog opens, and the header written below takes its
    // values from it.
    RereadShownPatient();
    const Prompter::FileAnswer answer = dialog->show(*m_values.prompter, m_parts.client);
    if (!answer.accepted || answer.path.isEmpty())
        return;
    // A file that cannot be read leaves the shown record as it was.
    if (!m_parts.document->DocOpenFileIfReadable(answer.path))
        return;
    // The header is the program's writing, not typing: a sample case takes it though it takes
    // no keys. The view's own rule (the discharged list) still holds.
    m_parts.document->setEditable(m_parts.session->viewEditable() ? 1 : 0);
    // The header chosen by the current tab's key is filled into the newly opened document before
    // the session refreshes.
    FillPatientHeader(*m_parts.document, m_values, form, ShownRecordKey());
    m_parts.session->Refresh();
}

void PatientRecordView::OnMenuOpenRecordLibrary()
{
    OpenWithPatientHeader(QStringLiteral("病历库"), NameLineForm::RecordLibrary);
}

void PatientRecordView::OnLoadTemplateButton()
{
    OpenWithPatientHeader(QStringLiteral("病历模板"), NameLineForm::UserTemplate);
}

void PatientRecordView::RereadShownPatient()
{
    // In the sample-case layout the current patient is the sample case that names the tabs' files:
    // no in-hospital row may replace it.
    if (sampleCaseLayout())
        return;
    // The connection and set are local and last only for this reread.
    DbConnection connection;
    RecordSet set;
    RereadInHospitalPatient(connection, set, m_parts.libraryPath(), m_parts.databasePassword(),
                            QString::number(m_values.currentPatient.inpatientNumber),
                            m_values.currentPatient);
}

QString PatientRecordView::ShownRecordKey() const
{
    // Sample-case tabs carry captions only, which are the type names with their copy numbers.
    return sampleCaseLayout() ? m_parts.tabs->currentCaption() : m_parts.tabs->currentKey();
}

bool PatientRecordView::RefuseWithoutDocument(const QString &message)
{
    // Refuses when either the document or the tabs are hidden.
    if (!m_parts.document->isHidden() && !m_parts.tabs->isHidden())
        return false;
    m_values.prompter->message(m_parts.client->window(), message);
    return true;
}

void PatientRecordView::OnSaveAsTemplateButton()
{
    // Only the document the doctor sees becomes a template.
    if (RefuseWithoutDocument(kNoDocumentForTemplate))
        return;
    // The window calls SaveUserTemplate with the typed diagnosis; exec blocks until the window
    // closes, so the captured this is still valid.
    DiagnosisInputWindow window([this](const QString &diagnosis) { return SaveUserTemplate(diagnosis); },
                                m_parts.client->window());
    window.exec();
}

bool PatientRecordView::SaveUserTemplate(const QString &diagnosis)
{
    Prompter *prompter = m_values.prompter;
    // Checked again so a direct call, not only the button, refuses without a shown document.
    if (RefuseWithoutDocument(kNoDocumentForTemplate))
        return false;
    // Prefers the name held when the patient was chosen, and falls back to currentPatient's name
    // when no patient is marked as shown.
    const QString patientName = m_shown ? m_shown->name : m_values.currentPatient.patientName;
    const UserTemplateName name = UserTemplateFileName(m_values.runDirectory, patientName, diagnosis,
                                                       m_parts.tabs->currentCaption());
    if (name.path.isEmpty()) {
        prompter->message(m_parts.client->window(), name.error);
        return false;
    }
    // Creates the template's folder, with any missing parents, before the write.
    QDir().mkpath(QFileInfo(name.path).absolutePath());
    const doc::SaveResult saved = doc::saveEwdFile(name.path, m_parts.document->document());
    if (!saved) {
        prompter->message(m_parts.client->window(), saved.error);
        return false;
    }
    prompter->message(m_parts.client->window(), QStringLiteral("模板保存成功"));
    return true;
}

} // namespace corvalen

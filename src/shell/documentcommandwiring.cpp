/*
 * Builds a DocumentCommands object from the main window's widgets and program values, then
 * registers each of its handlers in the window's CommandTable. Only 打开 is flagged as replacing the
 * document, so the session asks about a modified document before it runs. A fixed table binds
 * toolbar slots to those command names. The zoom combo, the component's zoom changes and the
 * prescription combo are connected directly rather than through the table. The command object is a
 * child of the window, and every registered lambda holds a raw pointer to it.
 */
#include "documentcommandwiring.h"

#include "commandtable.h"
#include "patientlistpanel.h"
#include "patientrecordview.h"

#include "documentcommands.h"
#include "documentcomponent.h"
#include "mainwindow.h"
#include "prescriptions.h"
#include "programvalues.h"
#include "settings.h"
#include "toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace corvalen {

void InstallDocumentCommands(MainWindow &window, ProgramValues &values)
{
    PatientRecordView &view = window.recordView();
    doc::DocumentComponent *component = window.documentComponent();
    QRadioButton *discharged = window.patientList().dischargedRadio();
    QComboBox *zoomCombo = view.zoomCombo();
    QComboBox *prescriptionCombo = view.prescriptionCombo();
    QAction *watermark = window.menuAction(QStringLiteral("OnMenuWatermark"));
    Toolbar *toolbar = window.toolbar();
    CommonFileDialog *fileDialog = window.commonFileDialog();

    // The check mark is the watermark's only state; it is clear when the window opens.
    watermark->setCheckable(true);
    watermark->setChecked(false);

    DocumentCommandContext context;
    context.component = component;
    context.prompter = values.prompter;
    context.parent = &window;
    // These lambdas read the widgets when the commands call them, so they always report the
    // current state rather than the state at install time.
    context.documentShown = [component] { return !component->isHidden(); };
    context.dischargedListShown = [discharged] { return discharged->isChecked(); };
    context.watermarkItem = watermark;
    context.zoomCombo = zoomCombo;
    context.values = &values;
    // Slot 11 is the slot that ToolbarBold is bound to in the table below, so this shows the bold
    // button as pressed or released.
    context.setBoldButtonPressed = [toolbar](bool pressed) {
        if (pressed)
            toolbar->ToolbarAddState(11, Toolbar::Pressed);
        else
            toolbar->ToolbarRemoveState(11, Toolbar::Pressed);
    };
    context.fileDialog = fileDialog;
    // canonicalPath is empty when the folder does not exist, and that case is handled in
    // mayWriteTo.
    const QString sampleFolder = QDir(values.path(QStringLiteral("模板库"))).canonicalPath();
    // The sample cases are refused as a target in every layout, not only while they are shown.
    context.mayWriteTo = [sampleFolder](const QString &path) {
        // With no sample folder on disk there is nothing to refuse, so every target may be
        // written.
        if (sampleFolder.isEmpty())
            return true;
        // Canonical paths resolve links and "..", so another spelling of the same folder still
        // compares equal. A folder that does not exist gives an empty string and is allowed.
        const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
        // The added '/' keeps sibling names from matching. With sampleFolder "/a/s", a target in
        // "/a/s/x" is refused, but one in "/a/sx" is allowed.
        return folder != sampleFolder && !folder.startsWith(sampleFolder + QLatin1Char('/'));
    };
    // The window owns the commands object as its QObject parent, so the raw pointers captured
    // below stay valid as long as the window exists.
    auto *commands = new DocumentCommands(std::move(context), &window);

    CommandTable &table = window.commands();
    // Each wrapper calls one member on the shared commands object. The flag defaults to false, so
    // only commands registered with true go through the session's leave question.
    const auto add = [&table, commands](const char16_t *name, auto command, bool replaces = false) {
        table.add(QString::fromUtf16(name), [commands, command] { command(*commands); }, replaces);
    };
    // 打开 puts the chosen file in place of the shown document.
    add(u"OnMenuOpen", [](DocumentCommands &c) { c.OnMenuOpen(); }, true);
    add(u"OnMenuSaveAs", [](DocumentCommands &c) { c.OnMenuSaveAs(); });
    add(u"OnMenuPageSetup", [](DocumentCommands &c) { c.OnMenuPageSetup(); });
    add(u"OnMenuPrintSetup", [](DocumentCommands &c) { c.OnMenuPrintSetup(); });
    add(u"OnMenuPrint", [](DocumentCommands &c) { c.OnMenuPrint(); });
    add(u"OnMenuPrintPreview", [](DocumentCommands &c) { c.OnMenuPrintPreview(); });
    // Qt inverts a checkable item before it reports the choice; the command decides whether the
    // mark changes (not while the document area is hidden), so the mark is put back first.
    add(u"OnMenuWatermark", [watermark](DocumentCommands &c) {
        watermark->setChecked(!watermark->isChecked());
        c.OnMenuWatermark();
    });
    add(u"OnMenuReplace", [](DocumentCommands &c) { c.OnMenuReplace(); });
    add(u"OnMenuCut", [](DocumentCommands &c) { c.OnMenuCut(); });
    add(u"OnMenuCopy", [](DocumentCommands &c) { c.OnMenuCopy(); });
    add(u"OnMenuPaste", [](DocumentCommands &c) { c.OnMenuPaste(); });
    add(u"OnMenuInsertHeader", [](DocumentCommands &c) { c.OnMenuInsertHeader(); });
    add(u"OnMenuInsertFooter", [](DocumentCommands &c) { c.OnMenuInsertFooter(); });
    add(u"OnMenuInsertPageNumber", [](DocumentCommands &c) { c.OnMenuInsertPageNumber(); });
    add(u"OnMenuInsertDate", [](DocumentCommands &c) { c.OnMenuInsertDate(); });
    add(u"OnMenuInsertSymbol", [](DocumentCommands &c) { c.OnMenuInsertSymbol(); });
    add(u"OnMenuInsertPicture", [](DocumentCommands &c) { c.OnMenuInsertPicture(); });
    add(u"OnMenuInsertTable", [](DocumentCommands &c) { c.OnMenuInsertTable(); });
    add(u"OnMenuDrawTableLines", [](DocumentCommands &c) { c.OnMenuDrawTableLines(); });
    add(u"OnMenuEraseTableLines", [](DocumentCommands &c) { c.OnMenuEraseTableLines(); });
    add(u"OnMenuMergeCells", [](DocumentCommands &c) { c.OnMenuMergeCells(); });
    add(u"OnMenuFont", [](DocumentCommands &c) { c.OnMenuFont(); });
    add(u"OnMenuParagraph", [](DocumentCommands &c) { c.OnMenuParagraph(); });
    // OnMenuAlign takes 0 to 4 for left, centre, right, justify and distribute, in the order the
    // handlers are registered here.
    add(u"OnMenuAlignLeft", [](DocumentCommands &c) { c.OnMenuAlign(0); });
    add(u"OnMenuAlignCentre", [](DocumentCommands &c) { c.OnMenuAlign(1); });
    add(u"OnMenuAlignRight", [](DocumentCommands &c) { c.OnMenuAlign(2); });
    add(u"OnMenuAlignJustify", [](DocumentCommands &c) { c.OnMenuAlign(3); });
    add(u"OnMenuAlignDistribute", [](DocumentCommands &c) { c.OnMenuAlign(4); });
    add(u"OnMenuPen", [](DocumentCommands &c) { c.OnMenuPen(); });
    // The toolbar's own commands, which no menu carries.
    add(u"ToolbarRedo", [](DocumentCommands &c) { c.ToolbarRedo(); });
    add(u"ToolbarUndo", [](DocumentCommands &c) { c.ToolbarUndo(); });
    add(u"ToolbarBold", [](DocumentCommands &c) { c.ToolbarBold(); });
    // ToolbarCharPosition takes 1 for superscript, 2 for subscript and 0 for the normal position.
    add(u"ToolbarSuperscript", [](DocumentCommands &c) { c.ToolbarCharPosition(1); });
    add(u"ToolbarSubscript", [](DocumentCommands &c) { c.ToolbarCharPosition(2); });
    add(u"ToolbarNormalPosition", [](DocumentCommands &c) { c.ToolbarCharPosition(0); });
    add(u"ToolbarTypeface", [](DocumentCommands &c) { c.ToolbarTypeface(); });
    // 编辑 > "撤销" and 格式 > "颜色", where the menus carry them, run nothing.

    const struct {
        int slot;
        const char16_t *name;
    } slots[] = {
        {0, u"OnMenuOpen"},          {3, u"OnMenuCut"},        {4, u"OnMenuCopy"},
        {5, u"OnMenuPaste"},         {7, u"ToolbarRedo"},      {8, u"ToolbarUndo"},
        {10, u"OnMenuFont"},         {11, u"ToolbarBold"},     {12, u"OnMenuParagraph"},
        {14, u"OnMenuAlignLeft"},    {15, u"OnMenuAlignCentre"}, {16, u"OnMenuAlignRight"},
        {17, u"OnMenuAlignJustify"}, {19, u"OnMenuPrint"},     {20, u"OnMenuPrintPreview"},
        {22, u"OnMenuReplace"},      {23, u"OnMenuPen"},       {25, u"ToolbarSuperscript"},
        {26, u"ToolbarSubscript"},   {27, u"ToolbarNormalPosition"}, {28, u"ToolbarTypeface"},
    };
    // Slots not in this table, such as 1, 2, 6 and 9, keep an empty name, so RunSlot ignores them.
    for (const auto &entry : slots)
        table.setToolbarSlot(entry.slot, QString::fromUtf16(entry.name));

    // The zoom is this command's alone.
    QObject::connect(zoomCombo, &QComboBox::activated, commands, [commands] { commands->OnZoomChosen(); });
    // A typed value takes effect on Enter; the combo's own Enter handling inserts nothing.
    if (QLineEdit *edit = zoomCombo->lineEdit())
        QObject::connect(edit, &QLineEdit::returnPressed, commands, [commands] { commands->OnZoomChosen(); });
    // When the component changes its zoom, the combo is updated through ShowZoom, whether or not
    // the change came from the combo.
    QObject::connect(component, &doc::DocumentComponent::zoomChanged, commands,
                     [commands](int percent) { commands->ShowZoom(percent); });

    PrescriptionContext prescriptions;
    prescriptions.component = component;
    prescriptions.prompter = values.prompter;
    prescriptions.parent = &window;
    prescriptions.combo = prescriptionCombo;
    prescriptions.libraryPath = values.path(QStringLiteral("库.mdb"));
    // Without settings the password is empty.
    prescriptions.password = values.settings ? values.settings->databasePassword : QString();
    // The context is captured by copy, so the path and password are the values read at install
    // time; later changes to the settings do not reach this handler. activated can report -1,
    // which is skipped.
    QObject::connect(prescriptionCombo, &QComboBox::activated, commands, [prescriptions](int index) {
        if (index >= 0)
            OnPrescriptionSelected(prescriptions, prescriptions.combo->itemText(index));
    });
}

} // namespace corvalen

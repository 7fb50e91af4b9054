#include "documentcommandwiring.h"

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
#include <QRadioButton>

namespace corvalen {

void InstallDocumentCommands(MainWindow &window, ProgramValues &values)
{
    auto *component = window.findChild<doc::DocumentComponent *>(QStringLiteral("办公组件1"));
    auto *discharged = window.findChild<QRadioButton *>(QStringLiteral("单选框2"));
    auto *zoomCombo = window.findChild<QComboBox *>(QStringLiteral("组合框2"));
    auto *prescriptionCombo = window.findChild<QComboBox *>(QStringLiteral("组合框3"));
    QAction *watermark = window.menuAction(QStringLiteral("OnMenuWatermark"));
    Toolbar *toolbar = window.toolbar();
    Q_ASSERT(component && discharged && zoomCombo && prescriptionCombo && watermark && toolbar);
    if (!component || !discharged || !zoomCombo || !prescriptionCombo || !watermark || !toolbar)
        return;

    auto *fileDialog = window.findChild<CommonFileDialog *>(CommonFileDialog::objectNameInForm());
    if (!fileDialog)
        fileDialog = new CommonFileDialog(&window);

    // The check mark is the watermark's only state; it is clear when the window opens.
    watermark->setCheckable(true);
    watermark->setChecked(false);

    DocumentCommandContext context;
    context.component = component;
    context.prompter = values.prompter;
    context.parent = &window;
    context.documentShown = [component] { return !component->isHidden(); };
    context.dischargedListShown = [discharged] { return discharged->isChecked(); };
    context.watermarkItem = watermark;
    context.zoomCombo = zoomCombo;
    context.values = &values;
    context.setBoldButtonPressed = [toolbar](bool pressed) {
        if (pressed)
            toolbar->ToolbarAddState(11, Toolbar::Pressed);
        else
            toolbar->ToolbarRemoveState(11, Toolbar::Pressed);
    };
    context.fileDialog = fileDialog;
    const QString sampleFolder = QDir(values.path(QStringLiteral("模板库"))).canonicalPath();
    // The sample cases are refused as a target in every layout, not only while they are shown.
    context.mayWriteTo = [sampleFolder](const QString &path) {
        if (sampleFolder.isEmpty())
            return true;
        const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
        return folder != sampleFolder && !folder.startsWith(sampleFolder + QLatin1Char('/'));
    };
    auto *commands = new DocumentCommands(std::move(context), &window);

    const auto on = [&window, commands](const char16_t *name, auto command) {
        if (QAction *action = window.menuAction(QString::fromUtf16(name)))
            QObject::connect(action, &QAction::triggered, commands, command);
    };
    on(u"OnMenuOpen", [commands] { commands->OnMenuOpen(); });
    on(u"OnMenuSaveAs", [commands] { commands->OnMenuSaveAs(); });
    on(u"OnMenuPageSetup", [commands] { commands->OnMenuPageSetup(); });
    on(u"OnMenuPrintSetup", [commands] { commands->OnMenuPrintSetup(); });
    on(u"OnMenuPrint", [commands] { commands->OnMenuPrint(); });
    on(u"OnMenuPrintPreview", [commands] { commands->OnMenuPrintPreview(); });
    // Qt inverts a checkable item before it reports the choice; the command decides whether the
    // mark changes (not while the document area is hidden), so the mark is put back first.
    QObject::connect(watermark, &QAction::triggered, commands, [watermark, commands](bool checked) {
        watermark->setChecked(!checked);
        commands->OnMenuWatermark();
    });
    on(u"OnMenuReplace", [commands] { commands->OnMenuReplace(); });
    on(u"OnMenuCut", [commands] { commands->OnMenuCut(); });
    on(u"OnMenuCopy", [commands] { commands->OnMenuCopy(); });
    on(u"OnMenuPaste", [commands] { commands->OnMenuPaste(); });
    on(u"OnMenuInsertHeader", [commands] { commands->OnMenuInsertHeader(); });
    on(u"OnMenuInsertFooter", [commands] { commands->OnMenuInsertFooter(); });
    on(u"OnMenuInsertPageNumber", [commands] { commands->OnMenuInsertPageNumber(); });
    on(u"OnMenuInsertDate", [commands] { commands->OnMenuInsertDate(); });
    on(u"OnMenuInsertSymbol", [commands] { commands->OnMenuInsertSymbol(); });
    on(u"OnMenuInsertPicture", [commands] { commands->OnMenuInsertPicture(); });
    on(u"OnMenuInsertTable", [commands] { commands->OnMenuInsertTable(); });
    on(u"OnMenuDrawTableLines", [commands] { commands->OnMenuDrawTableLines(); });
    on(u"OnMenuEraseTableLines", [commands] { commands->OnMenuEraseTableLines(); });
    on(u"OnMenuMergeCells", [commands] { commands->OnMenuMergeCells(); });
    on(u"OnMenuFont", [commands] { commands->OnMenuFont(); });
    on(u"OnMenuParagraph", [commands] { commands->OnMenuParagraph(); });
    on(u"OnMenuAlignLeft", [commands] { commands->OnMenuAlign(0); });
    on(u"OnMenuAlignCentre", [commands] { commands->OnMenuAlign(1); });
    on(u"OnMenuAlignRight", [commands] { commands->OnMenuAlign(2); });
    on(u"OnMenuAlignJustify", [commands] { commands->OnMenuAlign(3); });
    on(u"OnMenuAlignDistribute", [commands] { commands->OnMenuAlign(4); });
    on(u"OnMenuPen", [commands] { commands->OnMenuPen(); });
    // 编辑 > "撤销" and 格式 > "颜色", where the menus carry them, run nothing.

    // The zoom is this command's alone: an earlier handler on the combo would set it a second time.
    QObject::disconnect(zoomCombo, &QComboBox::activated, &window, nullptr);
    QObject::connect(zoomCombo, &QComboBox::activated, commands, [commands] { commands->OnZoomChosen(); });

    PrescriptionContext prescriptions;
    prescriptions.component = component;
    prescriptions.prompter = values.prompter;
    prescriptions.parent = &window;
    prescriptions.combo = prescriptionCombo;
    prescriptions.libraryPath = values.path(QStringLiteral("库.mdb"));
    prescriptions.password = values.settings ? values.settings->databasePassword : QString();
    QObject::connect(prescriptionCombo, &QComboBox::activated, commands,
                     [prescriptions](int index) {
                         if (index >= 0)
                             OnPrescriptionSelected(prescriptions, prescriptions.combo->itemText(index));
                     });

    const struct {
        int slot;
        std::function<void()> command;
    } slots[] = {
        {0, [commands] { commands->OnMenuOpen(); }},
        {3, [commands] { commands->OnMenuCut(); }},
        {4, [commands] { commands->OnMenuCopy(); }},
        {5, [commands] { commands->OnMenuPaste(); }},
        {7, [commands] { commands->ToolbarRedo(); }},
        {8, [commands] { commands->ToolbarUndo(); }},
        {10, [commands] { commands->OnMenuFont(); }},
        {11, [commands] { commands->ToolbarBold(); }},
        {12, [commands] { commands->OnMenuParagraph(); }},
        {14, [commands] { commands->OnMenuAlign(0); }},
        {15, [commands] { commands->OnMenuAlign(1); }},
        {16, [commands] { commands->OnMenuAlign(2); }},
        {17, [commands] { commands->OnMenuAlign(3); }},
        {19, [commands] { commands->OnMenuPrint(); }},
        {20, [commands] { commands->OnMenuPrintPreview(); }},
        {22, [commands] { commands->OnMenuReplace(); }},
        {23, [commands] { commands->OnMenuPen(); }},
        {25, [commands] { commands->ToolbarCharPosition(1); }},
        {26, [commands] { commands->ToolbarCharPosition(2); }},
        {27, [commands] { commands->ToolbarCharPosition(0); }},
        {28, [commands] { commands->ToolbarTypeface(); }},
    };
    for (const auto &entry : slots)
        window.setToolbarCommand(entry.slot, entry.command);
}

} // namespace corvalen

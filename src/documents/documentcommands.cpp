#include "documentcommands.h"

#include "documentcomponent.h"
#include "ewdformat.h"
#include "programvalues.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace corvalen {

CommonFileDialog::CommonFileDialog(QObject *parent) : QObject(parent)
{
    setObjectName(objectNameInForm());
}

Prompter::FileAnswer CommonFileDialog::show(Prompter &prompter, QWidget *parent) const
{
    return mode == Mode::Open ? prompter.openFile(parent, settings) : prompter.saveFile(parent, settings);
}

std::optional<int> ZoomFromComboText(const QString &text)
{
    if (text == kZoomCaption)
        return std::nullopt;
    // The number the text starts with, as a typed "80%" still means 80; a text that starts with no
    // number asks for no zoom at all rather than the smallest one.
    static const QRegularExpression leadingNumber(
        QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
    const QRegularExpressionMatch match = leadingNumber.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e6)
        return std::nullopt;
    return static_cast<int>(std::trunc(value));
}

QString SaveAsPath(const QString &chosenPath)
{
    return chosenPath + QStringLiteral(".ewd");
}

QString SaveAsOverwriteQuestion(const QString &path)
{
    return QStringLiteral("“") + QFileInfo(path).fileName() + QStringLiteral("”已存在。\r\n要替换它吗？");
}

DocumentCommands::DocumentCommands(DocumentCommandContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("DocumentCommands"));
    Q_ASSERT(m_context.component && m_context.prompter && m_context.fileDialog
             && m_context.watermarkItem && m_context.zoomCombo && m_context.values
             && m_context.documentShown && m_context.dischargedListShown);
}

bool DocumentCommands::documentShown() const
{
    return m_context.documentShown();
}

bool DocumentCommands::documentEditable() const
{
    return documentShown() && !m_context.dischargedListShown();
}

// 文件 ------------------------------------------------------------------------------------------

void DocumentCommands::OnMenuOpen()
{
    if (!documentShown()) {
        m_context.prompter->message(m_context.parent, kDocumentNotOpenMessage);
        return;
    }
    CommonFileDialog &dialog = *m_context.fileDialog;
    dialog.mode = CommonFileDialog::Mode::Open;
    dialog.settings.filter = kOpenFileFilter;
    dialog.settings.title = kOpenFileTitle;
    // The initial folder stays what the last command set, so 打开 starts where the user last was.
    const Prompter::FileAnswer answer = dialog.show(*m_context.prompter, m_context.parent);
    if (!answer.accepted || answer.path.isEmpty())
        return;
    // The opened file stands in for the current record until it is saved; the flag says nothing
    // about it either way, so it is left as the record had it.
    // A file that cannot be read leaves the shown document and its flag untouched.
    const bool modified = m_context.component->isModified();
    if (m_context.component->DocOpenFileIfReadable(answer.path))
        m_context.component->DocSetModified(modified);
}

// The sample cases are the ward's teaching material: nothing is written into their folder.
static const QString kSampleCaseFolderRefused =
    QStringLiteral("示例病例的文件不能改写，请把病历另存到其他文件夹。");

void DocumentCommands::OnMenuSaveAs()
{
    if (!documentShown())
        return;
    CommonFileDialog &dialog = *m_context.fileDialog;
    dialog.mode = CommonFileDialog::Mode::Save;
    dialog.settings.filter = kSaveAsFilter;
    dialog.settings.title = kSaveAsTitle;
    // The dialog knows only the chosen name; the question is asked below about the file written.
    dialog.settings.confirmOverwrite = false;
    const Prompter::FileAnswer answer = dialog.show(*m_context.prompter, m_context.parent);
    if (!answer.accepted || answer.path.isEmpty())
        return;
    const QString path = SaveAsPath(answer.path);
    if (m_context.mayWriteTo && !m_context.mayWriteTo(path)) {
        m_context.prompter->message(m_context.parent, kSampleCaseFolderRefused);
        return;
    }
    if (QFileInfo::exists(path)
        && m_context.prompter->message(m_context.parent, SaveAsOverwriteQuestion(path), {},
                                       Prompter::Icon::Warning, Prompter::Buttons::YesNo)
               != Prompter::Answer::Yes)
        return;
    // Written through the file format so that the result is known: a doctor told "saved" must find
    // the file, and a failed write keeps the document marked as changed.
    const doc::SaveResult saved = doc::saveEwdFile(path, m_context.component->document());
    if (!saved) {
        m_context.prompter->message(m_context.parent, saved.error);
        return;
    }
    m_context.prompter->message(m_context.parent, kFileSavedMessage);
    m_context.component->DocSetModified(false);
}

void DocumentCommands::OnMenuPageSetup()
{
    if (documentEditable())
        m_context.component->DocGetPageLayoutObject()->DocPageSetupDialog();
}

void DocumentCommands::OnMenuPrintSetup()
{
    if (documentShown())
        m_context.component->DocPrintSetup();
}

void DocumentCommands::OnMenuPrint()
{
    if (documentShown())
        m_context.component->DocPrint();
}

void DocumentCommands::OnMenuPrintPreview()
{
    if (documentShown())
        m_context.component->DocPrintPreview();
}

// 病历 ------------------------------------------------------------------------------------------

void DocumentCommands::OnMenuWatermark()
{
    if (!documentShown())
        return;
    QAction *item = m_context.watermarkItem;
    item->setChecked(!item->isChecked());
    // The watermark marks a record, discharged ones included, without editing its text: a
    // read-only document takes it too, so that the check mark never shows a watermark that is not
    // there. The document is read-only again before anything else can run.
    doc::DocumentComponent &component = *m_context.component;
    const int editable = component.editable();
    component.setEditable(1);
    doc::ToolsObject *tools = component.DocGetToolsObject();
    tools->DocSetWatermarkFont(FontRecord{false, 120, QStringLiteral("楷体_GB2312")});
    tools->DocSetWatermarkColour(kWatermarkColour);
    tools->DocSetWatermarkOption(false);
    tools->DocSetWatermarkText(item->isChecked() ? kWatermarkText : QString());
    component.setEditable(editable);
}

// 编辑 ------------------------------------------------------------------------------------------

void DocumentCommands::OnMenuReplace()
{
    if (documentShown())
        m_context.component->DocFindReplaceDialog();
}

void DocumentCommands::OnMenuCut()
{
    if (documentEditable())
        m_context.component->DocCut();
}

void DocumentCommands::OnMenuCopy()
{
    if (documentShown())
        m_context.component->DocCopy();
}

void DocumentCommands::OnMenuPaste()
{
    if (documentEditable())
        m_context.component->DocPaste();
}

// 插入 ------------------------------------------------------------------------------------------

void DocumentCommands::OnMenuInsertHeader()
{
    if (!documentEditable())
        return;
    doc::PageLayoutObject *layout = m_context.component->DocGetPageLayoutObject();
    layout->DocEditHeader();
    layout->DocSetHeaderText(QString(), 1);
}

void DocumentCommands::OnMenuInsertFooter()
{
    if (!documentEditable())
        return;
    doc::PageLayoutObject *layout = m_context.component->DocGetPageLayoutObject();
    layout->DocEditFooter();
    layout->DocSetFooterText(QString(), 1);
}

void DocumentCommands::OnMenuInsertPageNumber()
{
    if (documentEditable())
        m_context.component->DocInsertPageNumber();
}

void DocumentCommands::OnMenuInsertDate()
{
    if (documentEditable())
        m_context.component->DocInsertDate();
}

void DocumentCommands::OnMenuInsertSymbol()
{
    if (documentEditable())
        m_context.component->DocInsertSymbol();
}

void DocumentCommands::OnMenuInsertPicture()
{
    if (documentEditable())
        m_context.component->DocGetToolsObject()->DocRunTool(doc::ToolsObject::InsertPicture);
}

// 表格 ------------------------------------------------------------------------------------------

void DocumentCommands::OnMenuInsertTable()
{
    if (documentEditable())
        m_context.component->DocGetToolsObject()->DocRunTool(doc::ToolsObject::InsertTable);
}

void DocumentCommands::OnMenuDrawTableLines()
{
    if (documentEditable())
        m_context.component->DocGetDocumentObject()->DocDrawTableLines();
}

void DocumentCommands::OnMenuEraseTableLines()
{
    if (documentEditable())
        m_context.component->DocGetDocumentObject()->DocEraseTableLines();
}

void DocumentCommands::OnMenuMergeCells()
{
    if (documentEditable())
        m_context.component->DocGetDocumentObject()->DocMergeCells();
}

// 格式 and 工具 -----------------------------------------------------------------------------------

void DocumentCommands::OnMenuFont()
{
    if (documentEditable())
        m_context.component->DocFontDialog();
}

void DocumentCommands::OnMenuParagraph()
{
    if (documentEditable())
        m_context.component->DocParagraphDialog();
}

void DocumentCommands::OnMenuAlign(int code)
{
    m_context.component->DocSetAlignment(code);
}

void DocumentCommands::OnMenuPen()
{
    m_context.component->DocGetToolsObject()->DocRunTool(doc::ToolsObject::Pen);
}

void DocumentCommands::OnZoomChosen()
{
    if (const std::optional<int> zoom = ZoomFromComboText(m_context.zoomCombo->currentText()))
        m_context.component->DocSetZoom(*zoom);
}

// toolbar ---------------------------------------------------------------------------------------

void DocumentCommands::ToolbarRedo()
{
    if (documentShown())
        m_context.component->DocRedo();
}

void DocumentCommands::ToolbarUndo()
{
    if (documentEditable())
        m_context.component->DocUndo();
}

void DocumentCommands::ToolbarCharPosition(int code)
{
    m_context.component->DocSetCharPosition(code);
}

void DocumentCommands::ToolbarBold()
{
    ToggleBold(kBoldFace);
}

void DocumentCommands::ToolbarTypeface()
{
    ToggleBold(kTypefaceFace);
}

void DocumentCommands::ToggleBold(const QString &face)
{
    FontRecord &font = m_context.values->documentFont;
    font.bold = !font.bold;
    // Both buttons share the one flag; only "加粗" shows it.
    if (m_context.setBoldButtonPressed)
        m_context.setBoldButtonPressed(font.bold);
    font.size = 12;
    font.face = face;
    m_context.component->DocSetFont(font);
}

} // namespace corvalen

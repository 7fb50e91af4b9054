#include "documentcomponent.h"

#include "documentdialogs.h"
#include "editlimits.h"
#include "ewddocument.h"
#include "ewdformat.h"
#include "fonts.h"
#include "pagerenderer.h"
#include "pageview.h"
#include "prompter.h"
#include "textimport.h"

#include <QtWidgets/private/qwidgettextcontrol_p.h>

#include <QColorDialog>
#include <QDate>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QImageReader>
#include <QPainter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextTable>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvalen::doc {

struct DocumentComponent::Private {
    // Members are built in declaration order. doc comes before renderer, which is handed doc here,
    // and the view needs both, so the view is made in the body with the component as its Qt
    // parent.
    explicit Private(DocumentComponent *q, Prompter *p) : prompter(p), renderer(doc)
    {
        view = new PageView(doc, renderer, q);
    }
    Prompter *prompter;
    EwdDocument doc;
    PageRenderer renderer;
    PageView *view = nullptr;
    // The default runner shows the dialog modally with exec; setDialogRunner can replace it.
    DialogRunner runner = [](QDialog &dialog) { return dialog.exec(); };
    std::unique_ptr<QPrinter> printer;
    bool editable = true;
    bool unreadable = false; // the document stands in for a file that could not be read
    QString programName;
    QString previewText;
    DocImportOptions docImport;
    /** The shown file's name without folder and suffix ("张三123住院病历"); empty for none. */
    QString shownName;

    /** The name the preview, the print dialog and a printed file go by. */
    QString documentName() const { return shownName.isEmpty() ? QStringLiteral("病历") : shownName; }

    QPrinter &thePrinter()
    {
        // The printer is made on first use and then kept, so the printer and options chosen in one
        // dialog carry over to the next print, preview or setup.
        if (!printer)
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        return *printer;
    }
    /** The cursor of the text being edited: body, or header / footer while one is open. */
    QTextCursor cursor() const { return view->textCursor(); }

    /** The stand-in for an unreadable file takes no change, whatever `editable` says. */
    void applyEditable()
    {
        doc.setEditable(editable && !unreadable);
        view->setEditable(editable && !unreadable);
    }

    /** Applies a character format to the selection, or to the typing position without one. */
    void mergeCharFormat(const QTextCharFormat &format)
    {
        QTextCursor c = cursor();
        if (c.hasSelection()) {
            // With a selection the change is made as one edit block, so a single undo reverts it.
            c.beginEditBlock();
            c.mergeCharFormat(format);
            c.endEditBlock();
        } else {
            c.mergeCharFormat(format); // the typing position only; the text itself is unchanged
        }
        // The edited copy is handed back to the view, because otherwise a change to the typing
        // position alone would be lost with the local cursor.
        view->setTextCursor(c);
    }

    bool printTo(QPrinter &target);
};

bool DocumentComponent::Private::printTo(QPrinter &target)
{
    const PageSetup setup = doc.pageSetup();
    // Full-page mode with zero margins lets each rendered page cover the whole sheet.
    target.setFullPage(true);
    target.setPageLayout(QPageLayout(QPageSize(setup.paper), setup.orientation, QMarginsF(0, 0, 0, 0)));
    target.setDocName(documentName());
    // All pages are laid out before counting, so pageCount covers the whole document.
    renderer.distributeAll();
    const int pages = renderer.pageCount();
    int first = 0;
    int last = pages - 1;
    // The dialog's page numbers start at 1 and the renderer's at 0, and a toPage of 0 means up to
    // the end. With 5 pages, from 2 to 0 prints indices 1 to 4, and from 9 to 12 is clamped to
    // index 4 alone.
    if (target.printRange() == QPrinter::PageRange && target.fromPage() > 0) {
        first = qBound(0, target.fromPage() - 1, pages - 1);
        last = qBound(first, target.toPage() > 0 ? target.toPage() - 1 : last, pages - 1);
    }
    QPainter painter;
    if (!painter.begin(&target))
        return false;
    // paper is the renderer's page size and device is the sheet in device pixels. With a device
    // twice as wide as the paper but only 1.5 times as tall, s is 1.5 on both axes, which keeps
    // the proportions.
    const QSizeF paper = renderer.geometry().paper;
    const QRectF device = target.paperRect(QPrinter::DevicePixel);
    // A printer whose sheet differs from the page set-up gets the page scaled to fit, never cut.
    const double s = qMin(device.width() / paper.width(), device.height() / paper.height());
    for (int i = first; i <= last; ++i) {
        // begin already opened the first sheet, so a new sheet is started only between pages.
        if (i > first)
            target.newPage();
        // save and restore keep the scale from compounding from one page to the next.
        painter.save();
        painter.scale(s, s);
        renderer.renderPage(painter, i, {}, false);
        painter.restore();
    }
    // printTo returns false when painting cannot begin or cannot end on the target.
    return painter.end();
}

// ---------------------------------------------------------------------------------------------

DocumentComponent::DocumentComponent(Prompter *prompter, QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>(this, prompter)),
      m_pageLayout(std::make_unique<PageLayoutObject>(*this)),
      m_documentObject(std::make_unique<DocumentObject>(*this)), m_tools(std::make_unique<ToolsObject>(*this))
{
    // The program installs the face substitutions at start; a component made without that (a tool,
    // a test) must still show 宋体 and 仿宋 as Chinese text rather than boxes.
    static const bool fontsInstalled = [] {
        // The static's initializer runs once per process, however many components are made.
        InstallFontSubstitutions();
        return true;
    }();
    Q_UNUSED(fontsInstalled);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->view);
    // Focus given to the component passes on to the view.
    setFocusProxy(d->view);
    connect(&d->doc, &EwdDocument::modifiedChanged, this, &DocumentComponent::modifiedChanged);
    // Clearing the document also drops the shown name, so later print and preview names fall back
    // to the default.
    connect(&d->doc, &EwdDocument::cleared, this, [this] { d->shownName.clear(); });
    connect(d->view, &PageView::zoomChanged, this, &DocumentComponent::zoomChanged);
    // Edits that the view refuses are reported only when a prompter was given; without one they
    // pass silently.
    connect(d->view, &PageView::editRefused, this, [this](const QString &message) {
        if (d->prompter)
            d->prompter->message(this, message);
    });
}

DocumentComponent::~DocumentComponent()
{
    // The view and its text controls go first: leaving focus as the widget dies still reaches
    // them, and the document they work on lives in d.
    delete d->view;
    // Set to null so that nothing reached during the rest of teardown uses the deleted view.
    d->view = nullptr;
}

EwdDocument &DocumentComponent::document() { return d->doc; }
const EwdDocument &DocumentComponent::document() const { return d->doc; }
QTextDocument *DocumentComponent::body() const { return d->doc.body(); }
PageView *DocumentComponent::pageView() const { return d->view; }
PageRenderer &DocumentComponent::renderer() const { return d->renderer; }

void DocumentComponent::setDialogRunner(DialogRunner runner)
{
    // An empty runner puts back the default that calls exec.
    d->runner = runner ? std::move(runner) : DialogRunner([](QDialog &dialog) { return dialog.exec(); });
}

void DocumentComponent::setEditable(int editable)
{
    // Any non-zero value counts as editable, and the flag takes effect together with the
    // unreadable state.
    d->editable = editable != 0;
    d->applyEditable();
}

int DocumentComponent::editable() const
{
    return d->editable ? 1 : 0;
}

// files ---------------------------------------------------------------------------------------

namespace {

// The converter runs in its own process; the window stays alive meanwhile, with a busy cursor and
// a progress dialog whose 取消 ends the converter.
DocImportOptions InteractiveImportOptions(QWidget *owner, DocImportOptions options)
{
    // The options are taken by value and returned with only `wait` replaced; the progress dialog
    // lives just for one wait.
    options.wait = [owner](QProcess &process, int timeoutMs) {
        // A range of 0 to 0 makes the progress bar a busy indicator, and a minimum duration of 0
        // shows it at once instead of after a delay.
        QProgressDialog progress(QStringLiteral("正在转换 .doc 文件，请稍候…"), QStringLiteral("取消"), 0, 0, owner);
        progress.setObjectName(QStringLiteral("docImportProgress"));
        progress.setWindowTitle(QStringLiteral("打开"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.show();
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
        // The wait ends when the converter finishes, times out or is cancelled, and the busy
        // cursor is restored in every case before the outcome is returned.
        const DocWait outcome = waitForConverter(process, timeoutMs, [&progress] { return progress.wasCanceled(); });
        QGuiApplication::restoreOverrideCursor();
        return outcome;
    };
    return options;
}

} // namespace

void DocumentComponent::DocOpenFile(const QString &path)
{
    // Header or footer editing is ended before the document under it is replaced.
    d->view->setEditArea(PageView::Body);
    const LoadResult result = loadAnyFile(path, d->doc, InteractiveImportOptions(this, d->docImport));
    if (!result && result.error == docCancelledText)
        return; // nothing opened: the shown document stays as it was
    FinishOpen(path, result);
}

void DocumentComponent::FinishOpen(const QString &path, const LoadResult &result)
{
    // The name is taken only from a successful load. completeBaseName drops the folder and the
    // last suffix, so notes/a.b.ewd gives a.b.
    if (result)
        d->shownName = QFileInfo(path).completeBaseName();
    // The renderer is prepared for the new content before the cursor is placed at the start of the
    // body and scrolled into view.
    d->renderer.prepare();
    QTextCursor c(d->doc.body());
    d->view->setTextCursor(c);
    d->view->ensureCursorVisible();
    // unreadable is set before applyEditable, so a failed load always ends read-only and
    // DocShowsUnreadableFile reports it.
    d->unreadable = !result;
    d->applyEditable();
    if (!result && d->prompter)
        d->prompter->message(this, result.error);
}

bool DocumentComponent::DocOpenFileIfReadable(const QString &path)
{
    // Read into a document of its own first: a failed read must not empty the shown one.
    // The probe is handed over in the archive form, so that a .doc is converted once only.
    EwdDocument probe;
    const LoadResult result = loadAnyFile(path, probe, InteractiveImportOptions(this, d->docImport));
    if (!result) {
        // A cancelled conversion returns false without a message, and any other failure is shown.
        if (d->prompter && result.error != docCancelledText)
            d->prompter->message(this, result.error);
        return false;
    }
    d->view->setEditArea(PageView::Body);
    // The probe's archive data is loaded into the shown document. FinishOpen sees the result of
    // that second load, and the return is true only if it succeeded.
    FinishOpen(path, loadEwdData(ewdData(probe), d->doc));
    return !d->unreadable;
}

void DocumentComponent::DocClear()
{
    d->view->setEditArea(PageView::Body);
    d->doc.clear();
    d->renderer.prepare();
    d->unreadable = false;
    d->applyEditable();
    // The flag is cleared last, after clear and prepare, so the emptied document starts
    // unmodified.
    d->doc.setModified(false);
}

bool DocumentComponent::DocShowsUnreadableFile() const
{
    return d->unreadable;
}

void DocumentComponent::setDocConverter(const QString &program, int timeoutMs)
{
    // Stored for the next .doc open; both open paths pass docImport through
    // InteractiveImportOptions.
    d->docImport.converter = program;
    d->docImport.timeoutMs = timeoutMs;
}

void DocumentComponent::setDocConverterProfile(const QString &folder)
{
    d->docImport.profileFolder = folder;
}

void DocumentComponent::DocSaveFile(const QString &path)
{
    // Saving does not check the editable flag, and a failure is reported only through the
    // prompter.
    const SaveResult result = saveEwdFile(path, d->doc);
    if (!result && d->prompter)
        d->prompter->message(this, result.error);
}

void DocumentComponent::DocSaveFileAs(const QString &path)
{
    // Saving under a new path does the same as DocSaveFile.
    DocSaveFile(path);
}

void DocumentComponent::DocSetModified(bool modified)
{
    d->doc.setModified(modified);
}

bool DocumentComponent::isModified() const
{
    return d->doc.isModified();
}

// fills and text -------------------------------------------------------------------------------

void DocumentComponent::DocReplaceText(const QString &search, const QString &replacement, bool)
{
    if (!d->editable)
        return;
    // replaceText works on the whole document, not on the active cursor.
    replaceText(d->doc, search, replacement);
}

void DocumentComponent::DocInsertText(const QString &text)
{
    // Empty text is a no-op.
    if (!d->editable || text.isEmpty())
        return;
    QTextCursor c = d->cursor();
    // insertTextChecked may insert nothing and return a refusal message. The cursor is handed back
    // either way, so the view follows any text that went in.
    const QString refusal = insertTextChecked(d->doc, c, text);
    d->view->setTextCursor(c);
    d->view->ensureCursorVisible();
    if (!refusal.isEmpty() && d->prompter)
        d->prompter->message(this, refusal);
}

// editing --------------------------------------------------------------------------------------

void DocumentComponent::DocUndo()
{
    // Undo, redo, cut and paste act on the active text control, which is the header or the footer
    // while one is open. Copy below has no editable check, since it changes nothing.
    if (d->editable)
        d->view->activeControl()->undo();
}

void DocumentComponent::DocRedo()
{
    if (d->editable)
        d->view->activeControl()->redo();
}

void DocumentComponent::DocCut()
{
    if (d->editable)
        d->view->activeControl()->cut();
}

void DocumentComponent::DocCopy()
{
    d->view->activeControl()->copy();
}

void DocumentComponent::DocPaste()
{
    if (d->editable)
        d->view->activeControl()->paste();
}

void DocumentComponent::DocFindReplaceDialog()
{
    QWidgetTextControl *control = d->view->activeControl();
    // The dialog reads and moves the active control's cursor through these two callbacks, so it
    // searches whichever part is being edited.
    FindReplaceDialog dialog(
        control->document(), [control] { return control->textCursor(); },
        [this, control](const QTextCursor &c) {
            control->setTextCursor(c);
            d->view->ensureCursorVisible();
        },
        d->editable, this);
    // Replace all is checked through replaceAllRefusal against both the whole EwdDocument and the
    // control's own text document.
    dialog.setReplaceAllCheck([this, control](const QString &search, const QString &replacement,
                                              QTextDocument::FindFlags flags) {
        return replaceAllRefusal(d->doc, control->document(), search, replacement, flags);
    });
    const QString selected = control->textCursor().selectedText();
    // The selection fills the find box only when it lies within one paragraph, because
    // selectedText marks paragraph breaks with U+2029.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        dialog.findEdit()->setText(selected);
    d->runner(dialog);
}

void DocumentComponent::DocFontDialog()
{
    if (!d->editable)
        return;
    FontDialog dialog(SelectionFont::of(d->cursor()), this);
    // The colour dialog also goes through the runner, and cancelling it yields an invalid QColor.
    dialog.colourChooser = [this](const QColor &initial) {
        QColorDialog colours(initial, this);
        colours.setWindowTitle(QStringLiteral("颜色"));
        return d->runner(colours) == QDialog::Accepted ? colours.selectedColor() : QColor();
    };
    if (d->runner(dialog) != QDialog::Accepted)
        return;
    const QTextCharFormat changed = dialog.format();
    // A dialog that changed no property merges nothing.
    if (!changed.properties().isEmpty())
        d->mergeCharFormat(changed);
}

void DocumentComponent::DocParagraphDialog()
{
    if (!d->editable)
        return;
    QTextCursor c = d->cursor();
    // A character format with no size reports 0, so the document's default font size is used; a 12
    // pt run gives 12.
    const double size = c.charFormat().fontPointSize() > 0 ? c.charFormat().fontPointSize()
                                                           : c.document()->defaultFont().pointSizeF();
    ParagraphDialog dialog(c.blockFormat(), size, this);
    if (d->runner(dialog) != QDialog::Accepted)
        return;
    const QTextBlockFormat changed = dialog.format();
    if (changed.properties().isEmpty())
        return;
    // The cursor is taken again after the modal dialog, and the block format is merged in one edit
    // block, which makes one undo step.
    c = d->cursor();
    c.beginEditBlock();
    c.mergeBlockFormat(changed);
    c.endEditBlock();
}

void DocumentComponent::DocSetAlignment(int code)
{
    // Codes outside AlignLeftCode to AlignDistributedCode are ignored.
    if (!d->editable || code < AlignLeftCode || code > AlignDistributedCode)
        return;
    QTextCursor c = d->cursor();
    applyAlignment(c, code);
}

void DocumentComponent::DocSetCharPosition(int code)
{
    if (!d->editable)
        return;
    QTextCharFormat f;
    // 0 is normal, 1 is superscript and 2 is subscript; any other code changes nothing.
    switch (code) {
    case 0: f.setVerticalAlignment(QTextCharFormat::AlignNormal); break;
    case 1: f.setVerticalAlignment(QTextCharFormat::AlignSuperScript); break;
    case 2: f.setVerticalAlignment(QTextCharFormat::AlignSubScript); break;
    default: return;
    }
    d->mergeCharFormat(f);
}

void DocumentComponent::DocSetFont(const FontRecord &font)
{
    if (!d->editable)
        return;
    QTextCharFormat f;
    // Weight is always set, so bold false removes bold. A size of 0 or less, or an empty face,
    // keeps what the text already has.
    f.setFontWeight(font.bold ? QFont::Bold : QFont::Normal);
    if (font.size > 0)
        f.setFontPointSize(font.size);
    if (!font.face.isEmpty())
        f.setFontFamilies(QStringList{font.face});
    d->mergeCharFormat(f);
}

void DocumentComponent::DocInsertPageNumber()
{
    if (!d->editable)
        return;
    QTextCursor c = d->cursor();
    c.beginEditBlock();
    // The field goes in as one edit block, and the view takes the moved cursor so that typing
    // continues after the field.
    insertPageNumberField(c);
    c.endEditBlock();
    d->view->setTextCursor(c);
}

void DocumentComponent::DocInsertDate()
{
    // The date goes through DocInsertText, so the editable check and the insertion checks apply to
    // it too.
    DocInsertText(QDate::currentDate().toString(QStringLiteral("yyyy年M月d日")));
}

void DocumentComponent::DocInsertSymbol()
{
    if (!d->editable)
        return;
    SymbolDialog dialog(this);
    // Cancelling, or choosing nothing, inserts nothing.
    if (d->runner(dialog) != QDialog::Accepted || dialog.chosen().isEmpty())
        return;
    DocInsertText(dialog.chosen());
}

// output ---------------------------------------------------------------------------------------

void DocumentComponent::DocPrint()
{
    QPrinter &printer = d->thePrinter();
    const PageSetup setup = d->doc.pageSetup();
    // The printer takes the document's paper and orientation before the dialog opens, so the
    // dialog shows them.
    printer.setPageLayout(QPageLayout(QPageSize(setup.paper), setup.orientation, QMarginsF(0, 0, 0, 0)));
    // A range left from an earlier print is cleared, and setMinMax then limits the choice to 1
    // through the current page count.
    printer.setFromTo(0, 0);
    printer.setDocName(d->documentName()); // the name a print to file proposes
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    dialog.setMinMax(1, d->renderer.pageCount());
    if (d->runner(dialog) != QDialog::Accepted)
        return;
    // Only a false from printTo is reported here; a cancelled dialog has already returned.
    if (!d->printTo(printer) && d->prompter)
        d->prompter->message(this, QStringLiteral("打印失败：无法使用所选打印机。"));
}

void DocumentComponent::DocPrintPreview()
{
    QPrinter &printer = d->thePrinter();
    printer.setDocName(d->documentName());
    QPrintPreviewDialog dialog(&printer, this);
    // The record on screen names the preview; the text given at creation is no title for it.
    dialog.setWindowTitle(d->shownName.isEmpty() ? QStringLiteral("打印预览") : d->shownName);
    dialog.resize(900, 700);
    // Each repaint of the preview runs printTo on the preview's own printer, with the same page
    // range and scaling as real printing.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *target) { d->printTo(*target); });
    d->runner(dialog);
}

void DocumentComponent::DocPrintSetup()
{
    QPrinter &printer = d->thePrinter();
    printer.setDocName(d->documentName());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印设置"));
    // This dialog only chooses the printer and its options: its button keeps them, it prints nothing.
    for (QDialogButtonBox *box : dialog.findChildren<QDialogButtonBox *>()) {
        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
    }
    d->runner(dialog); // the chosen printer and its options are kept for the next print
}

bool DocumentComponent::printToPdf(const QString &path)
{
    // A new high-resolution printer is made on each call, so PDF output leaves the shared
    // printer's settings alone; printTo sets its page layout and name.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(path);
    pdf.setCreator(d->programName);
    return d->printTo(pdf);
}

// view -----------------------------------------------------------------------------------------

void DocumentComponent::DocSetZoom(int percent)
{
    d->view->setZoom(percent);
}

int DocumentComponent::DocGetZoom() const
{
    return d->view->zoom();
}

void DocumentComponent::DocSetProgramName(const QString &name)
{
    d->programName = name;
}

void DocumentComponent::DocSetPreviewText(const QString &text)
{
    d->previewText = text;
}

// pageLayoutObject -------------------------------------------------------------------------------

void PageLayoutObject::DocSetHeaderText(const QString &text, int alignment)
{
    // Header and footer text change only while the component is editable, whatever edit area is
    // open.
    if (m_component.d->editable)
        m_component.d->doc.setHeaderText(text, alignment);
}

void PageLayoutObject::DocSetFooterText(const QString &text, int alignment)
{
    if (m_component.d->editable)
        m_component.d->doc.setFooterText(text, alignment);
}

void PageLayoutObject::DocEditHeader()
{
    // Cursor-based commands and undo act on the header from now until DocEndHeaderFooterEdit,
    // DocOpenFile, DocOpenFileIfReadable or DocClear sets the body as the edit area.
    m_component.d->view->setEditArea(PageView::Header);
    m_component.d->view->setFocus();
}

void PageLayoutObject::DocEditFooter()
{
    m_component.d->view->setEditArea(PageView::Footer);
    m_component.d->view->setFocus();
}

void PageLayoutObject::DocEndHeaderFooterEdit()
{
    m_component.d->view->setEditArea(PageView::Body);
}

void PageLayoutObject::DocPageSetupDialog()
{
    auto &d = *m_component.d;
    if (!d.editable)
        return;
    PageSetupDialog dialog(d.doc.pageSetup(), &m_component);
    if (d.runner(dialog) != QDialog::Accepted)
        return;
    // The set-up is applied only when the dialog is accepted.
    d.doc.setPageSetup(dialog.setup());
}

// documentObject --------------------------------------------------------------------------------

void DocumentObject::DocSetTableCellText(const QString &tableName, int row, int column, const QString &text)
{
    // Cell and bookmark fills are addressed by name, not through the cursor.
    if (m_component.d->editable)
        m_component.d->doc.setTableCellText(tableName, row, column, text);
}

void DocumentObject::DocSetBookmarkText(const QString &bookmark, const QString &text)
{
    if (m_component.d->editable)
        m_component.d->doc.setBookmarkText(bookmark, text);
}

void DocumentObject::DocDrawTableLines()
{
    if (!m_component.d->editable)
        return;
    QTextCursor c = m_component.d->cursor();
    // Lines are drawn or erased at the view's current cursor.
    drawTableLines(c);
}

void DocumentObject::DocEraseTableLines()
{
    if (!m_component.d->editable)
        return;
    QTextCursor c = m_component.d->cursor();
    eraseTableLines(c);
}

void DocumentObject::DocMergeCells()
{
    if (!m_component.d->editable)
        return;
    QTextCursor c = m_component.d->cursor();
    mergeCells(c);
    // The view takes the cursor back after the merge.
    m_component.d->view->setTextCursor(c);
}

// toolsObject -----------------------------------------------------------------------------------

void ToolsObject::DocRunTool(int tool)
{
    auto &d = *m_component.d;
    switch (tool) {
    // The pen toggles even when the component is not editable.
    case Pen:
        d.view->setPenMode(!d.view->penMode());
        return;
    case InsertPicture: {
        // The file dialog needs a prompter, so without one this tool does nothing.
        if (!d.editable || !d.prompter)
            return;
        Prompter::FileDialog dialog;
        // The filter holds a label and its patterns separated by |, for Prompter::openFile to
        // present.
        dialog.filter = QStringLiteral("图片(*.png;*.jpg;*.jpeg;*.bmp)|*.png *.jpg *.jpeg *.bmp");
        dialog.title = QStringLiteral("插入图片");
        const Prompter::FileAnswer answer = d.prompter->openFile(&m_component, dialog);
        if (!answer.accepted || answer.path.isEmpty())
            return;
        // The file's own bytes are embedded, as the user gave them: a photograph stays its JPEG.
        QFile file(answer.path);
        // A file larger than EwdMaxEntrySize, or one that fails to open, gives empty bytes instead
        // of being read.
        const QByteArray bytes = file.size() <= EwdMaxEntrySize && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const QString name = d.doc.addPictureFile(bytes);
        // An empty name means nothing was added, and QImageReader then tells an image too big for
        // the document from one that cannot be read.
        if (name.isEmpty()) {
            QImageReader reader(answer.path);
            d.prompter->message(&m_component, reader.canRead() ? QStringLiteral("图片太大，文档放不下，图片没有插入。")
                                                               : QStringLiteral("无法读取图片文件，图片没有插入。"));
            return;
        }
        const QImage image = d.doc.body()->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
        // A picture wider than the text area is scaled down to fit. Image sizes in a text format
        // are CSS pixels (1/96 inch) whatever the layout device, hence 96/72 per point.
        QSizeF sizePt = QSizeF(image.size()) * 72.0 / 96.0;
        // For example, an image 1200 px wide is 900 pt. In a 450 pt text area it is scaled by 0.5
        // to 450 pt and given as 600 px, while a narrower picture keeps an empty formatSize.
        const double room = d.renderer.geometry().body.width();
        QSizeF formatSize;
        if (sizePt.width() > room) {
            sizePt *= room / sizePt.width();
            formatSize = sizePt * 96.0 / 72.0;
        }
        QTextCursor c = d.cursor();
        c.beginEditBlock();
        insertPicture(c, name, formatSize);
        c.endEditBlock();
        d.view->setTextCursor(c);
        return;
    }
    case InsertTable: {
        if (!d.editable)
            return;
        TableDialog dialog(&m_component);
        if (d.runner(dialog) != QDialog::Accepted)
            return;
        // The sizes come from the dialog's two spin boxes.
        const int rows = dialog.rows()->value(), columns = dialog.columns()->value();
        QTextCursor c = d.cursor();
        c.beginEditBlock();
        // The table is inserted in its own edit block, and the grid lines are joined onto that
        // block afterwards.
        QTextTable *table = c.insertTable(rows, columns, standardTableFormat(columns));
        c.endEditBlock();
        if (table) {
            // Collapsed borders are drawn from the cells' own lines: every cell gets the thin grid
            // that 划线 draws, so the table shows and prints lined, and 擦线 takes lines off.
            c.joinPreviousEditBlock(); // one undo takes the table and its lines back
            for (int row = 0; row < rows; ++row) {
                for (int column = 0; column < columns; ++column) {
                    QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
                    drawTableLines(cell);
                }
            }
            c.endEditBlock();
        }
        // The cursor is placed in the first cell only when a table was made.
        if (table)
            d.view->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
        return;
    }
    default:
        return;
    }
}

void ToolsObject::DocSetWatermarkText(const QString &text)
{
    // Watermark settings, like the other setters, change only while the component is editable.
    if (m_component.d->editable)
        m_component.d->doc.setWatermarkText(text);
}

void ToolsObject::DocSetWatermarkFont(const FontRecord &font)
{
    if (m_component.d->editable)
        m_component.d->doc.setWatermarkFont(font);
}

void ToolsObject::DocSetWatermarkColour(quint32 colour)
{
    if (m_component.d->editable)
        m_component.d->doc.setWatermarkColour(colour);
}

void ToolsObject::DocSetWatermarkOption(bool option)
{
    if (m_component.d->editable)
        m_component.d->doc.setWatermarkOption(option);
}

} // namespace corvalen::doc

#pragma once

#include "programvalues.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QDialog;
class QPrinter;
class QTextDocument;

namespace corvalen {
class Prompter;
}

namespace corvalen::doc {

class EwdDocument;
struct LoadResult;
class DocumentComponent;
class PageView;
class PageRenderer;

/** Headers, footers and page set-up of the shown document (`pageLayoutObject`). */
class PageLayoutObject {
public:
    explicit PageLayoutObject(DocumentComponent &component) : m_component(component) {}
    /** Character 13, alone or followed by 10, starts a new line; alignment codes as DocSetAlignment. */
    void DocSetHeaderText(const QString &text, int alignment);
    void DocSetFooterText(const QString &text, int alignment);
    /** Put the caret into the page header / footer of the page view. */
    void DocEditHeader();
    void DocEditFooter();
    void DocEndHeaderFooterEdit();
    /** The component's page set-up dialog (paper, orientation, margins). */
    void DocPageSetupDialog();

private:
    DocumentComponent &m_component;
};

/** Bookmarks, named tables and table lines of the shown document (`documentObject`). */
class DocumentObject {
public:
    explicit DocumentObject(DocumentComponent &component) : m_component(component) {}
    /** Row and column counted from 1; a missing table or cell leaves the document unchanged. */
    void DocSetTableCellText(const QString &tableName, int row, int column, const QString &text);
    void DocSetBookmarkText(const QString &bookmark, const QString &text);
    /** Border lines on / off on the selected cells. */
    void DocDrawTableLines();
    void DocEraseTableLines();
    void DocMergeCells();

private:
    DocumentComponent &m_component;
};

/** Pen, picture and table tools and the watermark (`toolsObject`). */
class ToolsObject {
public:
    enum Tool { Pen = 4, InsertPicture = 11, InsertTable = 21 };
    explicit ToolsObject(DocumentComponent &component) : m_component(component) {}
    void DocRunTool(int tool);
    void DocSetWatermarkText(const QString &text);
    void DocSetWatermarkFont(const FontRecord &font);
    /** blue × 65536 + green × 256 + red */
    void DocSetWatermarkColour(quint32 colour);
    void DocSetWatermarkOption(bool option);

private:
    DocumentComponent &m_component;
};

/**
 * The document area `办公组件1`: a page view over one EwdDocument, with the operations the handlers
 * call by name. Each acts on the shown document and reports nothing back; an operation that cannot
 * do its work leaves the document as it was. While `editable` is 0 no change of any kind is accepted.
 * Dialogs the component opens itself run through a dialog runner that tests replace, and messages it
 * shows (a file that cannot be opened) go through the Prompter.
 */
class DocumentComponent : public QWidget {
    Q_OBJECT
public:
    explicit DocumentComponent(Prompter *prompter, QWidget *parent = nullptr);
    ~DocumentComponent() override;

    // files
    /**
     * Opens a file. One that cannot be read is told to the user and leaves an empty stand-in that
     * accepts no change (`DocShowsUnreadableFile`) until another document is opened or cleared, so
     * that nothing typed into it can be saved over the damaged file.
     */
    void DocOpenFile(const QString &path);
    /**
     * Opens the file only when it can be read; otherwise tells the user why and leaves the shown
     * document and its modified flag exactly as they were. Returns whether the file was opened.
     */
    bool DocOpenFileIfReadable(const QString &path);
    /** Shows an empty document, not modified and not a stand-in for an unreadable file. */
    void DocClear();
    /** The shown document is the empty stand-in for a file that could not be read. */
    bool DocShowsUnreadableFile() const;
    void DocSaveFile(const QString &path);
    void DocSaveFileAs(const QString &path);
    void DocSetModified(bool modified);
    bool isModified() const;

    // fills and text
    void DocReplaceText(const QString &search, const QString &replacement, bool all = true);
    void DocInsertText(const QString &text);

    // editing
    void DocUndo();
    void DocRedo();
    void DocCut();
    void DocCopy();
    void DocPaste();
    void DocFindReplaceDialog();
    void DocFontDialog();
    void DocParagraphDialog();
    /** 0 left, 1 centred, 2 right, 3 justified, 4 distributed (every line justified, the last too). */
    void DocSetAlignment(int code);
    /** 0 normal, 1 superscript, 2 subscript. */
    void DocSetCharPosition(int code);
    void DocSetFont(const FontRecord &font);
    void DocInsertPageNumber();
    void DocInsertDate();
    void DocInsertSymbol();

    // output
    void DocPrint();
    void DocPrintPreview();
    void DocPrintSetup();
    /** Prints the shown document to a PDF file, exactly as the page view shows it. */
    bool printToPdf(const QString &path);

    // view
    void DocSetZoom(int percent);
    int DocGetZoom() const;
    void DocSetProgramName(const QString &name);
    void DocSetPreviewText(const QString &text);
    /** 0: nothing may change the document; 1: normal editing. */
    void setEditable(int editable);
    int editable() const;

    PageLayoutObject *DocGetPageLayoutObject() { return m_pageLayout.get(); }
    DocumentObject *DocGetDocumentObject() { return m_documentObject.get(); }
    ToolsObject *DocGetToolsObject() { return m_tools.get(); }

    EwdDocument &document();
    const EwdDocument &document() const;
    /** The body text document, for reading and for tests. */
    QTextDocument *body() const;
    /** The page view inside the component and the renderer it, the preview and printing share. */
    PageView *pageView() const;
    PageRenderer &renderer() const;

    /** Converter program and time limit for .doc files (tests give a stand-in). */
    void setDocConverter(const QString &program, int timeoutMs = 60000);
    /** Where the converter keeps its profile between imports (the run directory's cache). */
    void setDocConverterProfile(const QString &folder);

    /** How the component's own dialogs are run; the default calls exec(). Returns the dialog result. */
    using DialogRunner = std::function<int(QDialog &)>;
    void setDialogRunner(DialogRunner runner);

Q_SIGNALS:
    void modifiedChanged(bool modified);
    /** Every zoom change, the view's own (Ctrl+wheel) included. */
    void zoomChanged(int percent);

private:
    /** Shows what a read gave: the document with a caret at its start, or the reason it failed. */
    void FinishOpen(const QString &path, const LoadResult &result);

    struct Private;
    std::unique_ptr<Private> d;
    std::unique_ptr<PageLayoutObject> m_pageLayout;
    std::unique_ptr<DocumentObject> m_documentObject;
    std::unique_ptr<ToolsObject> m_tools;
    friend class PageLayoutObject;
    friend class DocumentObject;
    friend class ToolsObject;
};

} // namespace corvalen::doc

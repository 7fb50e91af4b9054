#pragma once

#include "prompter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QWidget;

namespace corvalen::doc {
class DocumentComponent;
}

namespace corvalen {

struct ProgramValues;

/**
 * The main window's common file dialog `通用对话框1`: one control whose mode, filter, title and
 * initial folder keep whatever was last set on them, so a command that sets only some of them
 * (打开 sets no initial folder) inherits the rest from the command that ran before. It lives as a
 * child of the main window under its form name; every command that shows a file dialog finds and
 * sets this one. Showing it goes through the Prompter.
 */
class CommonFileDialog : public QObject {
    Q_OBJECT
public:
    enum class Mode { Open, Save };
    static QString objectNameInForm() { return QStringLiteral("通用对话框1"); }

    explicit CommonFileDialog(QObject *parent = nullptr);

    Mode mode = Mode::Open;
    Prompter::FileDialog settings;

    /** Shows the dialog in its current mode with its current settings. */
    Prompter::FileAnswer show(Prompter &prompter, QWidget *parent) const;
};

/** The filter and title texts the two file commands set on the common dialog. */
inline const QString kOpenFileFilter =
    QStringLiteral("病历(*.ewd)|*.ewd|病历(*.doc)|*.doc|文件(*.txt)|*.txt");
inline const QString kOpenFileTitle = QStringLiteral("病历模板");
inline const QString kSaveAsFilter = QStringLiteral("病历(*.ewd)|*.ewd|OST文件|*.ost");
inline const QString kSaveAsTitle = QStringLiteral("另存为");
inline const QString kDocumentNotOpenMessage = QStringLiteral("病历未打开，无法打开文件！");
inline const QString kFileSavedMessage = QStringLiteral("文件保存成功！");
inline const QString kWatermarkText = QStringLiteral("病历取消");
inline constexpr quint32 kWatermarkColour = 8429696; // red 128, green 160, blue 128
inline const QString kZoomCaption = QStringLiteral("显示比例");
inline const QString kBoldFace = QStringLiteral("仿宋_GB2312");
inline const QString kTypefaceFace = QStringLiteral("仿宋");

/** What the document commands work on; every pointer is the main window's, and outlives them. */
struct DocumentCommandContext {
    doc::DocumentComponent *component = nullptr; // 办公组件1
    Prompter *prompter = nullptr;
    QWidget *parent = nullptr;                  // owner of message boxes and file dialogs
    std::function<bool()> documentShown;        // the visible property of 办公组件1
    std::function<bool()> dischargedListShown;  // radio "出院" (单选框2) selected
    QAction *watermarkItem = nullptr;           // 病历 > "水印", checkable
    QComboBox *zoomCombo = nullptr;             // 组合框2
    ProgramValues *values = nullptr;            // documentFont
    std::function<void(bool pressed)> setBoldButtonPressed; // toolbar slot 11, state flag 2
    CommonFileDialog *fileDialog = nullptr;     // 通用对话框1
    /** 另存为 asks it before writing; empty: every path may be written. */
    std::function<bool(const QString &path)> mayWriteTo;
};

/** The zoom a text of the zoom combo asks for: none for the caption or a text that is no number. */
std::optional<int> ZoomFromComboText(const QString &text);
/** The question before 另存为 replaces the existing file `path` (the file written, ".ewd" added). */
QString SaveAsOverwriteQuestion(const QString &path);
/** 另存为 always appends ".ewd" to the chosen path, whatever it ends with. */
QString SaveAsPath(const QString &chosenPath);

/**
 * The main window's commands on the shown document (menus 文件, 病历 > 水印, 编辑, 插入, 表格, 格式,
 * 工具 > 画笔 and the zoom combo) and the toolbar's own commands. Each reads its guard when it runs:
 * "shown" is the document area's visible property, "editable" (`documentEditable`) is shown and the
 * discharged list not shown; a failing guard ends the command silently (打开 says why). Everything
 * else is the document component's work; it reports nothing back except where said.
 */
class DocumentCommands : public QObject {
    Q_OBJECT
public:
    explicit DocumentCommands(DocumentCommandContext context, QObject *parent = nullptr);

    bool documentShown() const;
    bool documentEditable() const;

    // 文件
    void OnMenuOpen();
    /** Reports "文件保存成功！" only when the file was written; a failed write says so. */
    void OnMenuSaveAs();
    void OnMenuPageSetup();
    void OnMenuPrintSetup();
    void OnMenuPrint();
    void OnMenuPrintPreview();
    // 病历
    void OnMenuWatermark();
    // 编辑
    void OnMenuReplace();
    void OnMenuCut();
    void OnMenuCopy();
    void OnMenuPaste();
    // 插入
    void OnMenuInsertHeader();
    void OnMenuInsertFooter();
    void OnMenuInsertPageNumber();
    void OnMenuInsertDate();
    void OnMenuInsertSymbol();
    void OnMenuInsertPicture();
    // 表格
    void OnMenuInsertTable();
    void OnMenuDrawTableLines();
    void OnMenuEraseTableLines();
    void OnMenuMergeCells();
    // 格式
    void OnMenuFont();
    void OnMenuParagraph();
    /** 0 left, 1 centred, 2 right, 3 justified, 4 distributed; no guard. */
    void OnMenuAlign(int code);
    // 工具
    void OnMenuPen();
    // 组合框2
    void OnZoomChosen();

    // toolbar
    void ToolbarRedo();
    void ToolbarUndo();
    /** 0 normal, 1 superscript, 2 subscript; no guard. */
    void ToolbarCharPosition(int code);
    /** Slot 11 ("加粗") and slot 28 ("宋体"): one bold flag, slot 11's pressed look. */
    void ToolbarBold();
    void ToolbarTypeface();

    const DocumentCommandContext &context() const { return m_context; }

private:
    void ToggleBold(const QString &face);

    DocumentCommandContext m_context;
};

} // namespace corvalen

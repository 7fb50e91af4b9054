#pragma once

#include "ewddocument.h"

#include <QColor>
#include <QDialog>
#include <QTextCharFormat>
#include <QTextBlockFormat>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTextCursor;
class QTextDocument;

namespace corvalen::doc {

/**
 * The component's own dialogs. Each one only gathers values; the component applies them to the
 * document, so that a test can fill a dialog's widgets (found by objectName) through a scripted
 * dialog runner and check the document afterwards.
 */

/** 查找和替换: works on one text document through the caret of the view. */
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    using CursorGetter = std::function<QTextCursor()>;
    using CursorSetter = std::function<void(const QTextCursor &)>;
    FindReplaceDialog(QTextDocument *doc, CursorGetter get, CursorSetter set, bool editable,
                      QWidget *parent = nullptr);

    QLineEdit *findEdit() const { return m_find; }
    QLineEdit *replaceEdit() const { return m_replace; }
    QCheckBox *caseCheck() const { return m_case; }
    /** The last outcome as the dialog shows it ("已替换 3 处。", "找不到“…”。"). */
    QString status() const;

    bool findNext();
    void replaceOne();
    int replaceAll();
    /** Asked before 全部替换: a message when it would take the record past a limit (it is then not made). */
    using ReplaceAllCheck = std::function<QString(const QString &search, const QString &replacement,
                                                  QTextDocument::FindFlags flags)>;
    void setReplaceAllCheck(ReplaceAllCheck check) { m_check = std::move(check); }

private:
    QTextDocument *m_doc;
    CursorGetter m_get;
    CursorSetter m_set;
    bool m_editable;
    QLineEdit *m_find;
    QLineEdit *m_replace;
    QCheckBox *m_case;
    QLabel *m_status;
    ReplaceAllCheck m_check;
};

/**
 * What the characters of a selection have in common, as the font dialog shows it: a property its
 * characters differ in is left empty (a blank face or size, a half-ticked box).
 */
struct SelectionFont {
    std::optional<QString> face;
    std::optional<double> size;
    std::optional<bool> bold, italic, underline;
    std::optional<QColor> colour;
    /** The selection's characters, or the typing position's format without a selection. */
    static SelectionFont of(const QTextCursor &cursor);
    /** One format, its unset face and size taken from the document's default font. */
    static SelectionFont of(const QTextCharFormat &format, const QFont &defaultFont);
};

/**
 * 字体: face, size, bold, italic, underline and colour of the selection or the typing position.
 * Only what the user changed is applied, so a mixed selection keeps the rest of its formatting.
 */
class FontDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(const SelectionFont &current, QWidget *parent = nullptr);
    /** The properties the user changed, to merge onto the selection; empty if none. */
    QTextCharFormat format() const;
    void setFace(const QString &face);
    void setSizePt(double size);
    void setBold(bool on);
    void setItalic(bool on);
    void setUnderline(bool on);
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }
    QCheckBox *boldCheck() const { return m_bold; }
    QCheckBox *italicCheck() const { return m_italic; }
    QCheckBox *underlineCheck() const { return m_underline; }
    /** Chooses the colour; the component runs the colour dialog through its runner. */
    std::function<QColor(const QColor &)> colourChooser;

    /** Chinese size names with their sizes in points (初号 42 … 七号 5.5). */
    static const QList<QPair<QString, double>> &chineseSizes();

private:
    void updatePreview();
    double sizeValue() const;
    QFontComboBox *m_faces;
    QComboBox *m_size;
    QCheckBox *m_bold;
    QCheckBox *m_italic;
    QCheckBox *m_underline;
    QPushButton *m_colourButton;
    QLabel *m_preview;
    QColor m_colour;
    SelectionFont m_shown;   // what the dialog opened with
    QString m_shownFace;     // the face and size texts as first shown
    QString m_shownSize;
    bool m_colourChosen = false;
};

/**
 * 段落: indents (millimetres; first line in characters), spacing before / after (points), line
 * spacing. format() holds only what the user changed, so paragraphs that differ keep the rest.
 */
class ParagraphDialog : public QDialog {
    Q_OBJECT
public:
    enum LineSpacing { Single, OneAndHalf, Double, Multiple, Exactly, AtLeast };
    ParagraphDialog(const QTextBlockFormat &current, double fontSizePt, QWidget *parent = nullptr);
    QTextBlockFormat format() const;

    QDoubleSpinBox *leftIndent() const { return m_left; }
    QDoubleSpinBox *rightIndent() const { return m_right; }
    QDoubleSpinBox *firstLineIndent() const { return m_first; }
    QDoubleSpinBox *spaceBefore() const { return m_before; }
    QDoubleSpinBox *spaceAfter() const { return m_after; }
    QComboBox *lineSpacing() const { return m_lineKind; }
    QDoubleSpinBox *lineSpacingValue() const { return m_lineValue; }

private:
    double m_fontSize;
    QTextBlockFormat allValues() const;
    QTextBlockFormat m_shown; // the values as first shown, for what the user left alone
    QDoubleSpinBox *m_left;
    QDoubleSpinBox *m_right;
    QDoubleSpinBox *m_first;
    QDoubleSpinBox *m_before;
    QDoubleSpinBox *m_after;
    QComboBox *m_lineKind;
    QDoubleSpinBox *m_lineValue;
};

/** 插入符号: the symbols a medical record needs; a click chooses one and closes the dialog. */
class SymbolDialog : public QDialog {
    Q_OBJECT
public:
    explicit SymbolDialog(QWidget *parent = nullptr);
    QString chosen() const { return m_chosen; }
    void choose(const QString &symbol);
    /** Every symbol offered, group by group. */
    static const QList<QPair<QString, QStringList>> &groups();

private:
    QString m_chosen;
};

/** 插入表格: rows and columns. */
class TableDialog : public QDialog {
    Q_OBJECT
public:
    explicit TableDialog(QWidget *parent = nullptr);
    QSpinBox *rows() const { return m_rows; }
    QSpinBox *columns() const { return m_columns; }

private:
    QSpinBox *m_rows;
    QSpinBox *m_columns;
};

/** 页面设置: paper, orientation, margins and header / footer distances. */
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const PageSetup &setup, QWidget *parent = nullptr);
    PageSetup setup() const;

    QComboBox *paper() const { return m_paper; }
    QRadioButton *landscape() const { return m_landscape; }
    QDoubleSpinBox *margin(int side) const { return m_margins[side]; } ///< 0 left, 1 top, 2 right, 3 bottom

private:
    QComboBox *m_paper;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    QDoubleSpinBox *m_margins[4];
    QDoubleSpinBox *m_header;
    QDoubleSpinBox *m_footer;
};

} // namespace corvalen::doc

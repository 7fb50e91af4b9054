/*
 * Builds the modal dialogs the document component opens: find and replace, font, paragraph,
 * symbol, table and page set-up. Each dialog is filled from values the caller passes in and read
 * back through accessors after it closes. Every widget gets an object name, so code can find it
 * with findChild. The font and paragraph dialogs return only what the user changed from what was
 * shown, so properties that differ across a selection keep their per-character values. Find and
 * replace edits the QTextDocument directly, through cursor getter and setter callbacks, while it
 * is open.
 */
#include "documentdialogs.h"

#include "pagerenderer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvalen::doc {

namespace {

// Builds an OK/Cancel box with Chinese labels, parented to the dialog, with OK wired to accept and
// Cancel to reject. The caller only has to add it to a layout.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// Makes a named double spin box. The range and decimals are set before the value, so the value is
// clamped and rounded as shown: 250 in a 0–200 box shows 200, and 10.04 with one decimal shows
// 10.0.
QDoubleSpinBox *spin(QWidget *parent, const QString &name, double min, double max, double value,
                     const QString &suffix, int decimals = 1)
{
    auto *s = new QDoubleSpinBox(parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setDecimals(decimals);
    s->setValue(value);
    s->setSuffix(suffix);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// find and replace

FindReplaceDialog::FindReplaceDialog(QTextDocument *doc, CursorGetter get, CursorSetter set, bool editable,
                                     QWidget *parent)
    : QDialog(parent), m_doc(doc), m_get(std::move(get)), m_set(std::move(set)), m_editable(editable)
{
    // The find field and case option always work. The replace field and both replace buttons are
    // enabled only when the document is editable, and the replace methods check the same flag
    // themselves.
    setObjectName(QStringLiteral("findReplaceDialog"));
    setWindowTitle(QStringLiteral("查找和替换"));
    auto *form = new QFormLayout;
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findEdit"));
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replaceEdit"));
    m_replace->setEnabled(editable);
    m_case = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_case->setObjectName(QStringLiteral("caseCheck"));
    form->addRow(QStringLiteral("查找内容："), m_find);
    form->addRow(QStringLiteral("替换为："), m_replace);
    form->addRow(QString(), m_case);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));

    auto *buttons = new QVBoxLayout;
    auto *next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setObjectName(QStringLiteral("findNextButton"));
    // As the default button, Find next also runs when Enter is pressed in either field.
    next->setDefault(true);
    auto *one = new QPushButton(QStringLiteral("替换"), this);
    one->setObjectName(QStringLiteral("replaceButton"));
    one->setEnabled(editable);
    auto *all = new QPushButton(QStringLiteral("全部替换"), this);
    all->setObjectName(QStringLiteral("replaceAllButton"));
    all->setEnabled(editable);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(next);
    buttons->addWidget(one);
    buttons->addWidget(all);
    buttons->addStretch();
    buttons->addWidget(close);
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(one, &QPushButton::clicked, this, [this] { replaceOne(); });
    connect(all, &QPushButton::clicked, this, [this] { replaceAll(); });
    // Closing counts as accepting. Replacements have already gone into the document by then, so
    // the dialog result carries no edits.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto *left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(m_status);
    auto *top = new QHBoxLayout(this);
    top->addLayout(left, 1);
    top->addLayout(buttons);
}

// The last message shown: empty after a successful find, a not-found notice, a refusal, or the
// count from replace all.
QString FindReplaceDialog::status() const
{
    return m_status->text();
}

// Searches from the cursor the getter returns, wraps to the document start once, and selects the
// match through the setter. An empty search text returns false and leaves the status as it was.
bool FindReplaceDialog::findNext()
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags = m_case->isChecked() ? QTextDocument::FindCaseSensitively
                                                               : QTextDocument::FindFlags();
    // The getter's cursor is where the search starts, so once a match is selected the next search
    // continues after it.
    QTextCursor found = m_doc->find(text, m_get(), flags);
    if (found.isNull()) // wrap around, as a word processor does, once
        found = m_doc->find(text, 0, flags);
    if (found.isNull()) {
        m_status->setText(QStringLiteral("找不到“%1”。").arg(text));
        return false;
    }
    // A successful find clears any earlier not-found message and hands the cursor that selects the
    // match to the setter.
    m_status->clear();
    m_set(found);
    return true;
}

// Replaces the current selection only if it is exactly the search text, compared with or without
// case as the checkbox says, and then moves on to the next match.
void FindReplaceDialog::replaceOne()
{
    if (!m_editable || m_find->text().isEmpty())
        return;
    QTextCursor c = m_get();
    const Qt::CaseSensitivity cs = m_case->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (c.hasSelection() && c.selectedText().compare(m_find->text(), cs) == 0) {
        c.beginEditBlock();
        c.insertText(m_replace->text());
        c.endEditBlock();
        m_set(c);
    }
    // This runs whether or not a replacement happened, so the first press on a caret without a
    // selection only finds; the second press replaces.
    findNext();
}

// Replaces every match from the document start in one undo step and returns the count. It does
// nothing and returns 0 when the document is not editable or the search text is empty.
int FindReplaceDialog::replaceAll()
{
    if (!m_editable || m_find->text().isEmpty())
        return 0;
    const QTextDocument::FindFlags flags = m_case->isChecked() ? QTextDocument::FindCaseSensitively
                                                               : QTextDocument::FindFlags();
    // When a check is set, a non-empty text from it refuses the whole replacement. The text is
    // shown as the status and the document is left untouched.
    if (m_check) {
        if (const QString refusal = m_check(m_find->text(), m_replace->text(), flags); !refusal.isEmpty()) {
            m_status->setText(refusal);
            return 0;
        }
    }
    int count = 0;
    // This cursor only brackets the edit block. The replacements themselves go through the found
    // cursors, and they all join the same undo step.
    QTextCursor edit(m_doc);
    edit.beginEditBlock(); // one undo takes every replacement back
    QTextCursor found = m_doc->find(m_find->text(), 0, flags);
    while (!found.isNull()) {
        found.insertText(m_replace->text());
        ++count;
        // The search resumes just after the inserted text. A replacement that contains the search
        // text, such as "a" to "aa", is therefore not matched again, and the loop ends.
        found = m_doc->find(m_find->text(), found, flags);
    }
    edit.endEditBlock();
    // For example, three matches leave the status reading 已替换 3 处。
    m_status->setText(QStringLiteral("已替换 %1 处。").arg(count));
    return count;
}

// ---------------------------------------------------------------------------------------------
// font

const QList<QPair<QString, double>> &FontDialog::chineseSizes()
{
    // Named Chinese sizes, largest to smallest, with their point values. They are listed ahead of
    // the numeric sizes in the size combo, so setSizePt picks the named item for a shared value:
    // 12 selects 小四, not 12.
    static const QList<QPair<QString, double>> sizes{
        {QStringLiteral("初号"), 42}, {QStringLiteral("小初"), 36}, {QStringLiteral("一号"), 26},
        {QStringLiteral("小一"), 24}, {QStringLiteral("二号"), 22}, {QStringLiteral("小二"), 18},
        {QStringLiteral("三号"), 16}, {QStringLiteral("小三"), 15}, {QStringLiteral("四号"), 14},
        {QStringLiteral("小四"), 12}, {QStringLiteral("五号"), 10.5}, {QStringLiteral("小五"), 9},
        {QStringLiteral("六号"), 7.5}, {QStringLiteral("小六"), 6.5}, {QStringLiteral("七号"), 5.5},
    };
    return sizes;
}

// Reads one format into a fully filled SelectionFont, falling back to the document's default font
// where the format sets nothing.
SelectionFont SelectionFont::of(const QTextCharFormat &format, const QFont &defaultFont)
{
    SelectionFont f;
    const QStringList families = format.fontFamilies().toStringList();
    // Face comes from the format's families first, then the default font's families, then its
    // family name.
    f.face = !families.isEmpty() ? families.first()
           : !defaultFont.families().isEmpty() ? defaultFont.families().first() : defaultFont.family();
    // A size of 0 or less means unset, so the default font's size is used, and 10.5 if that is
    // also unset.
    f.size = format.fontPointSize() > 0 ? format.fontPointSize()
           : defaultFont.pointSizeF() > 0 ? defaultFont.pointSizeF() : 10.5;
    // Any weight of Bold or heavier counts as bold; lighter weights such as DemiBold count as not
    // bold.
    f.bold = format.fontWeight() >= QFont::Bold;
    f.italic = format.fontItalic();
    f.underline = format.fontUnderline();
    const QBrush fg = format.foreground();
    // No foreground brush means the text has no colour of its own, and it is reported as black.
    f.colour = fg.style() == Qt::NoBrush ? QColor(Qt::black) : fg.color();
    return f;
}

// Describes a selection: each property keeps a value only when every selected fragment agrees on
// it, and is left empty otherwise. A cursor without a document gives a default-constructed result.
SelectionFont SelectionFont::of(const QTextCursor &cursor)
{
    QTextDocument *doc = cursor.document();
    if (!doc)
        return {};
    const QFont defaultFont = doc->defaultFont();
    // With no selection, the format at the caret describes what typing would produce.
    if (!cursor.hasSelection())
        return of(cursor.charFormat(), defaultFont);
    const int start = cursor.selectionStart(), end = cursor.selectionEnd();
    std::optional<SelectionFont> common;
    // Clears a shared property once a fragment disagrees. Because a cleared property fails the
    // first test, it stays cleared for the rest of the walk.
    auto keep = [](auto &shared, const auto &value) {
        if (shared && *shared != value)
            shared.reset();
    };
    // Walks the fragments of every block that begins before the selection ends, starting from the
    // block that holds its start.
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Skips fragments outside [start, end). For a selection from 5 to 9, a fragment at 0
            // of length 5 ends at 5 and is skipped; one at 8 of length 4 overlaps and counts.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            const SelectionFont f = of(fragment.charFormat(), defaultFont);
            if (!common) {
                common = f;
                continue;
            }
            // These dereferences rely on the single-format overload filling every field.
            keep(common->face, *f.face);
            keep(common->size, *f.size);
            keep(common->bold, *f.bold);
            keep(common->italic, *f.italic);
            keep(common->underline, *f.underline);
            keep(common->colour, *f.colour);
        }
    }
    // If no fragment overlapped, for example a selection that covers only block separators, the
    // caret's format is used instead.
    return common ? *common : of(cursor.charFormat(), defaultFont);
}

// Shows the selection's font, leaving blank or half-ticked any property that is mixed. It records
// what was shown so that format() can return only the user's changes.
FontDialog::FontDialog(const SelectionFont &current, QWidget *parent) : QDialog(parent), m_shown(current)
{
    setObjectName(QStringLiteral("fontDialog"));
    setWindowTitle(QStringLiteral("字体"));
    m_faces = new QFontComboBox(this);
    m_faces->setObjectName(QStringLiteral("faceCombo"));
    m_faces->setEditable(true);
    // The faces the records are written in come first, under their own names.
    const QStringList windowsFaces{QStringLiteral("宋体"), QStringLiteral("仿宋_GB2312"), QStringLiteral("仿宋"),
                                   QStringLiteral("楷体_GB2312"), QStringLiteral("黑体")};
    // The listed faces go in at indices 0 to 4, in this order, ahead of the fonts the combo lists
    // itself.
    for (int i = 0; i < windowsFaces.size(); ++i)
        m_faces->insertItem(i, windowsFaces.at(i));
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("sizeCombo"));
    m_size->setEditable(true);
    // Each size item carries its point value as item data, and setSizePt matches on that.
    for (const auto &s : chineseSizes())
        m_size->addItem(s.first, s.second);
    for (int pt : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_size->addItem(QString::number(pt), double(pt));
    m_bold = new QCheckBox(QStringLiteral("加粗"), this);
    m_bold->setObjectName(QStringLiteral("boldCheck"));
    m_italic = new QCheckBox(QStringLiteral("倾斜"), this);
    m_italic->setObjectName(QStringLiteral("italicCheck"));
    m_underline = new QCheckBox(QStringLiteral("下划线"), this);
    m_underline->setObjectName(QStringLiteral("underlineCheck"));
    m_colourButton = new QPushButton(QStringLiteral("颜色…"), this);
    m_colourButton->setObjectName(QStringLiteral("colourButton"));
    m_preview = new QLabel(QStringLiteral("病历书写 AaBb 123"), this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setMinimumHeight(60);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("字体："), m_faces);
    form->addRow(QStringLiteral("字号："), m_size);
    auto *styles = new QHBoxLayout;
    styles->addWidget(m_bold);
    styles->addWidget(m_italic);
    styles->addWidget(m_underline);
    styles->addWidget(m_colourButton);
    form->addRow(QStringLiteral("字形："), styles);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_preview);
    layout->addWidget(okCancel(this));

    // A property the selection's characters differ in shows blank or half-ticked, and stays as
    // each character has it unless the user sets it.
    if (current.face) {
        setFace(*current.face);
    } else {
        // A blank face means the selection's faces are mixed. format() treats a blank face as no
        // change.
        m_faces->setCurrentIndex(-1);
        m_faces->setEditText(QString());
    }
    if (current.size) {
        setSizePt(*current.size);
    } else {
        m_size->setCurrentIndex(-1);
        m_size->setEditText(QString());
    }
    const std::pair<QCheckBox *, std::optional<bool>> boxes[] = {
        {m_bold, current.bold}, {m_italic, current.italic}, {m_underline, current.underline}};
    for (const auto &[box, value] : boxes) {
        if (value) {
            box->setChecked(*value);
        } else {
            // A mixed style starts half-ticked. The first click turns the box into a plain
            // two-state box, so the mixed state cannot be chosen again.
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
            connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
        }
    }
    // A mixed or unknown colour is shown as black. It is only applied if the user picks a colour.
    m_colour = current.colour.value_or(QColor(Qt::black));
    // The baseline texts are taken after the fields are filled, so format() compares against
    // exactly what the user saw.
    m_shownFace = m_faces->currentText().trimmed();
    m_shownSize = m_size->currentText().trimmed();

    connect(m_faces, &QComboBox::currentTextChanged, this, &FontDialog::updatePreview);
    connect(m_size, &QComboBox::currentTextChanged, this, &FontDialog::updatePreview);
    for (QCheckBox *c : {m_bold, m_italic, m_underline})
        connect(c, &QCheckBox::toggled, this, &FontDialog::updatePreview);
    // Picking a colour needs the colourChooser callback; without one the button does nothing. An
    // invalid result, such as a cancelled choice, is ignored.
    connect(m_colourButton, &QPushButton::clicked, this, [this] {
        if (colourChooser) {
            const QColor c = colourChooser(m_colour);
            if (c.isValid())
                setColour(c);
        }
    });
    updatePreview();
}

// A face the combo does not list is inserted at the top so it can be shown. The edit text is then
// set to the face exactly as given.
void FontDialog::setFace(const QString &face)
{
    int i = m_faces->findText(face);
    if (i < 0) {
        m_faces->insertItem(0, face);
        i = 0;
    }
    m_faces->setCurrentIndex(i);
    m_faces->setEditText(face);
}

// Matches a size against the item data in list order. For example, 10.5 selects 五号 and 16 selects
// 三号 rather than the numeric 16.
void FontDialog::setSizePt(double size)
{
    for (int i = 0; i < m_size->count(); ++i) {
        if (qFuzzyCompare(m_size->itemData(i).toDouble(), size)) {
            m_size->setCurrentIndex(i);
            return;
        }
    }
    // With no matching item, such as 13, only the edit text changes and the current index stays as
    // it was.
    m_size->setEditText(QString::number(size));
}

void FontDialog::setBold(bool on) { m_bold->setChecked(on); }
void FontDialog::setItalic(bool on) { m_italic->setChecked(on); }
void FontDialog::setUnderline(bool on) { m_underline->setChecked(on); }

// Marks the colour as chosen. format() still leaves it out if it equals the colour that was shown.
void FontDialog::setColour(const QColor &colour)
{
    m_colour = colour;
    m_colourChosen = true;
    updatePreview();
}

// Reads the size text: a named size gives its points, so 小四 gives 12; a number from 1 to 1638 is
// taken as is, so 13.5 gives 13.5; anything else, blank included, gives 10.5.
double FontDialog::sizeValue() const
{
    const QString text = m_size->currentText().trimmed();
    for (const auto &s : chineseSizes()) {
        if (s.first == text)
            return s.second;
    }
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && v >= 1 && v <= 1638 ? v : 10.5;
}

// Returns only the properties the user set to something different from what was shown. An empty
// format therefore leaves each character as it was.
QTextCharFormat FontDialog::format() const
{
    QTextCharFormat f;
    const QString face = m_faces->currentText().trimmed();
    // A blank face, or the face left as shown, is not applied. The same rule holds for the size
    // text.
    if (!face.isEmpty() && face != m_shownFace)
        f.setFontFamilies(QStringList{face});
    const QString size = m_size->currentText().trimmed();
    if (!size.isEmpty() && size != m_shownSize)
        f.setFontPointSize(sizeValue());
    auto changed = [](const QCheckBox *box, const std::optional<bool> &shown) {
        // A half-ticked box is never applied. A definite state counts as a change when the shown
        // value was mixed or different.
        return box->checkState() != Qt::PartiallyChecked && (!shown || *shown != box->isChecked());
    };
    if (changed(m_bold, m_shown.bold))
        f.setFontWeight(m_bold->isChecked() ? QFont::Bold : QFont::Normal);
    if (changed(m_italic, m_shown.italic))
        f.setFontItalic(m_italic->isChecked());
    if (changed(m_underline, m_shown.underline))
        f.setFontUnderline(m_underline->isChecked());
    // The colour is applied only after an explicit pick that differs from the shown colour, or
    // when the shown colour was mixed.
    if (m_colourChosen && (!m_shown.colour || *m_shown.colour != m_colour))
        f.setForeground(m_colour);
    return f;
}

// Renders the sample in the current settings, capped at 28 pt so that 初号 (42 pt) does not enlarge
// the dialog. The colour goes into the label's palette and the button's text.
void FontDialog::updatePreview()
{
    QFont font(m_faces->currentText());
    font.setPointSizeF(qMin(sizeValue(), 28.0));
    font.setBold(m_bold->isChecked());
    font.setItalic(m_italic->isChecked());
    font.setUnderline(m_underline->isChecked());
    m_preview->setFont(font);
    QPalette pal = m_preview->palette();
    pal.setColor(QPalette::WindowText, m_colour);
    m_preview->setPalette(pal);
    m_colourButton->setStyleSheet(QStringLiteral("color: %1").arg(m_colour.name()));
}

// ---------------------------------------------------------------------------------------------
// paragraph

ParagraphDialog::ParagraphDialog(const QTextBlockFormat &current, double fontSizePt, QWidget *parent)
    : QDialog(parent), m_fontSize(fontSizePt > 0 ? fontSizePt : 10.5)
{
    // A font size of 0 or less is replaced by 10.5. The size is used to convert the first-line
    // indent between points and characters.
    setObjectName(QStringLiteral("paragraphDialog"));
    setWindowTitle(QStringLiteral("段落"));
    // Margins are stored in points and shown in millimetres, using PointsPerMm in both directions.
    m_left = spin(this, QStringLiteral("leftIndent"), 0, 200, current.leftMargin() / PointsPerMm,
                  QStringLiteral(" 毫米"));
    m_right = spin(this, QStringLiteral("rightIndent"), 0, 200, current.rightMargin() / PointsPerMm,
                   QStringLiteral(" 毫米"));
    // The first-line indent is shown in characters, meaning points divided by the font size: 21 pt
    // at 10.5 pt shows 2 characters. Negative values down to −20 are allowed.
    m_first = spin(this, QStringLiteral("firstLineIndent"), -20, 40, current.textIndent() / m_fontSize,
                   QStringLiteral(" 字符"));
    // Space before and after is shown in points, just as stored.
    m_before = spin(this, QStringLiteral("spaceBefore"), 0, 500, current.topMargin(), QStringLiteral(" 磅"));
    m_after = spin(this, QStringLiteral("spaceAfter"), 0, 500, current.bottomMargin(), QStringLiteral(" 磅"));
    m_lineKind = new QComboBox(this);
    m_lineKind->setObjectName(QStringLiteral("lineSpacing"));
    m_lineKind->addItems({QStringLiteral("单倍行距"), QStringLiteral("1.5 倍行距"), QStringLiteral("2 倍行距"),
                          QStringLiteral("多倍行距"), QStringLiteral("固定值"), QStringLiteral("最小值")});
    m_lineValue = spin(this, QStringLiteral("lineSpacingValue"), 0.5, 500, 1, QString(), 2);

    switch (current.lineHeightType()) {
    // Proportional heights of 100, 150 and 200 map to the named kinds. Any other, such as 120,
    // shows as multiple with the value 1.2.
    case QTextBlockFormat::ProportionalHeight: {
        const double p = current.lineHeight();
        m_lineKind->setCurrentIndex(qFuzzyCompare(p, 100) ? Single
                                    : qFuzzyCompare(p, 150) ? OneAndHalf
                                    : qFuzzyCompare(p, 200) ? Double : Multiple);
        m_lineValue->setValue(p / 100);
        break;
    }
    // Fixed and minimum heights are in points, so the value is shown unscaled.
    case QTextBlockFormat::FixedHeight:
        m_lineKind->setCurrentIndex(Exactly);
        m_lineValue->setValue(current.lineHeight());
        break;
    case QTextBlockFormat::MinimumHeight:
        m_lineKind->setCurrentIndex(AtLeast);
        m_lineValue->setValue(current.lineHeight());
        break;
    // Any other height type shows as single, and the value field keeps its default of 1.
    default:
        m_lineKind->setCurrentIndex(Single);
        break;
    }
    // Compares the combo index with the kind values, so the combo items must stay in the order of
    // those values. Only multiple, exactly and at least take a value; the last two are in points.
    auto syncValue = [this] {
        const int k = m_lineKind->currentIndex();
        m_lineValue->setEnabled(k >= Multiple);
        m_lineValue->setSuffix(k >= Exactly ? QStringLiteral(" 磅") : QStringLiteral(" 倍"));
    };
    // Runs once here so the initial kind sets the field state, then again on every change.
    connect(m_lineKind, &QComboBox::currentIndexChanged, this, syncValue);
    syncValue();

    auto *indents = new QGroupBox(QStringLiteral("缩进"), this);
    auto *fi = new QFormLayout(indents);
    fi->addRow(QStringLiteral("左侧："), m_left);
    fi->addRow(QStringLiteral("右侧："), m_right);
    fi->addRow(QStringLiteral("首行："), m_first);
    auto *spacing = new QGroupBox(QStringLiteral("间距"), this);
    auto *fs = new QFormLayout(spacing);
    fs->addRow(QStringLiteral("段前："), m_before);
    fs->addRow(QStringLiteral("段后："), m_after);
    fs->addRow(QStringLiteral("行距："), m_lineKind);
    fs->addRow(QStringLiteral("设置值："), m_lineValue);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(indents);
    layout->addWidget(spacing);
    layout->addWidget(okCancel(this));
    // This must come after every field is filled. It is the baseline format() compares against,
    // taken from the widgets' own rounded values.
    m_shown = allValues();
}

// Builds a block format holding only the properties whose widget values differ from the baseline.
QTextBlockFormat ParagraphDialog::format() const
{
    // Compared as the widgets hold them, so a value shown rounded and left alone is not applied.
    const QTextBlockFormat all = allValues();
    QTextBlockFormat f;
    for (int property : {int(QTextFormat::BlockLeftMargin), int(QTextFormat::BlockRightMargin),
                         int(QTextFormat::TextIndent), int(QTextFormat::BlockTopMargin),
                         int(QTextFormat::BlockBottomMargin)}) {
        if (all.property(property) != m_shown.property(property))
            f.setProperty(property, all.property(property));
    }
    // Line height and its type are compared together and applied together, since one has no
    // meaning without the other.
    if (all.lineHeight() != m_shown.lineHeight() || all.lineHeightType() != m_shown.lineHeightType())
        f.setLineHeight(all.lineHeight(), all.lineHeightType());
    return f;
}

// Converts the widgets back into a complete block format. For example, a left indent of 10 mm
// becomes 10 × PointsPerMm, and a first-line indent of 2 characters at 10.5 pt becomes 21 pt.
QTextBlockFormat ParagraphDialog::allValues() const
{
    QTextBlockFormat f;
    f.setLeftMargin(m_left->value() * PointsPerMm);
    f.setRightMargin(m_right->value() * PointsPerMm);
    f.setTextIndent(m_first->value() * m_fontSize);
    f.setTopMargin(m_before->value());
    f.setBottomMargin(m_after->value());
    switch (m_lineKind->currentIndex()) {
    case Single: f.setLineHeight(100, QTextBlockFormat::ProportionalHeight); break;
    case OneAndHalf: f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
    case Double: f.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
    // The factor is stored as a percentage, so 1.2 becomes 120.
    case Multiple: f.setLineHeight(m_lineValue->value() * 100, QTextBlockFormat::ProportionalHeight); break;
    case Exactly: f.setLineHeight(m_lineValue->value(), QTextBlockFormat::FixedHeight); break;
    case AtLeast: f.setLineHeight(m_lineValue->value(), QTextBlockFormat::MinimumHeight); break;
    }
    return f;
}

// ---------------------------------------------------------------------------------------------
// symbols

const QList<QPair<QString, QStringList>> &SymbolDialog::groups()
{
    // The groups are built once on first use and shared by every symbol dialog.
    static const QList<QPair<QString, QStringList>> list = [] {
        QList<QPair<QString, QStringList>> g;
        g.append({QStringLiteral("常用符号"),
                  QString::fromUtf8("℃ ± × ÷ ≤ ≥ ≈ ≠ ↑ ↓ → ← ° ‰ % α β γ δ μ Ω ∮ √ ∞ ∽ ～ ・ · … ※ ★ ☆ ○ ● △ ▲ □ ■ ◇ ◆ √ ×")
                      .split(QLatin1Char(' '), Qt::SkipEmptyParts)});
        QStringList numbers;
        // The three numbered ranges give 20 + 12 + 10 = 42 symbols.
        for (char16_t c = 0x2460; c <= 0x2473; ++c) // ① … ⑳
            numbers << QString(QChar(c));
        for (char16_t c = 0x2160; c <= 0x216B; ++c) // Ⅰ … Ⅻ
            numbers << QString(QChar(c));
        for (char16_t c = 0x2170; c <= 0x2179; ++c) // ⅰ … ⅹ
            numbers << QString(QChar(c));
        g.append({QStringLiteral("序号"), numbers});
        g.append({QStringLiteral("单位"),
                  QString::fromUtf8("mg g kg μg ng ml mL L dl cm mm m km mmHg kPa cmH₂O mmol/L μmol/L g/L "
                                    "U/L IU ℃ 次/分 bpm %")
                      .split(QLatin1Char(' '), Qt::SkipEmptyParts)});
        return g;
    }();
    return list;
}

// One tab per group, with one button per symbol. A click records the symbol and accepts; the only
// button in the box is Cancel.
SymbolDialog::SymbolDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("symbolDialog"));
    setWindowTitle(QStringLiteral("插入符号"));
    auto *tabs = new QTabWidget(this);
    for (const auto &group : groups()) {
        auto *page = new QWidget(tabs);
        auto *grid = new QGridLayout(page);
        grid->setSpacing(2);
        int i = 0;
        for (const QString &symbol : group.second) {
            auto *b = new QToolButton(page);
            b->setText(symbol);
            // Each button is named "symbol:" followed by its symbol, so it can be found by the
            // symbol it inserts.
            b->setObjectName(QStringLiteral("symbol:") + symbol);
            b->setMinimumSize(34, 30);
            b->setAutoRaise(true);
            connect(b, &QToolButton::clicked, this, [this, symbol] { choose(symbol); });
            // Ten symbols per row: the 23rd symbol (i = 22) goes to row 2, column 2.
            grid->addWidget(b, i / 10, i % 10);
            ++i;
        }
        tabs->addTab(page, group.first);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

// Accepting right away makes the chosen symbol the dialog's result. After a cancel, m_chosen stays
// unset by this dialog.
void SymbolDialog::choose(const QString &symbol)
{
    m_chosen = symbol;
    accept();
}

// ---------------------------------------------------------------------------------------------
// table

TableDialog::TableDialog(QWidget *parent) : QDialog(parent)
{
    // Rows can be 1–500 and columns 1–63, starting at three of each.
    setObjectName(QStringLiteral("tableDialog"));
    setWindowTitle(QStringLiteral("插入表格"));
    m_rows = new QSpinBox(this);
    m_rows->setObjectName(QStringLiteral("rows"));
    m_rows->setRange(1, 500);
    m_rows->setValue(3);
    m_columns = new QSpinBox(this);
    m_columns->setObjectName(QStringLiteral("columns"));
    m_columns->setRange(1, 63);
    m_columns->setValue(3);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("行数："), m_rows);
    form->addRow(QStringLiteral("列数："), m_columns);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

// ---------------------------------------------------------------------------------------------
// page set-up

namespace {
// Paper labels with their sizes. The item data is the QPageSize id that setup() hands back.
const QList<QPair<QString, QPageSize::PageSizeId>> &papers()
{
    static const QList<QPair<QString, QPageSize::PageSizeId>> list{
        {QStringLiteral("A4 (210×297 毫米)"), QPageSize::A4},
        {QStringLiteral("A5 (148×210 毫米)"), QPageSize::A5},
        {QStringLiteral("B5 (176×250 毫米)"), QPageSize::B5},
        {QStringLiteral("A3 (297×420 毫米)"), QPageSize::A3},
        {QStringLiteral("16开 (184×260 毫米)"), QPageSize::Prc16K},
        {QStringLiteral("32开 (130×184 毫米)"), QPageSize::Prc32K},
        {QStringLiteral("Letter (216×279 毫米)"), QPageSize::Letter},
    };
    return list;
}
} // namespace

// Fills the fields from the current set-up. Margins and the header and footer distances are in
// millimetres.
PageSetupDialog::PageSetupDialog(const PageSetup &setup, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("pageSetupDialog"));
    setWindowTitle(QStringLiteral("页面设置"));
    m_paper = new QComboBox(this);
    m_paper->setObjectName(QStringLiteral("paperCombo"));
    for (const auto &p : papers())
        m_paper->addItem(p.first, int(p.second));
    int index = m_paper->findData(int(setup.paper));
    // A paper size missing from the list is appended under its QPageSize name. It can then be
    // shown and returned unchanged.
    if (index < 0) {
        m_paper->addItem(QPageSize(setup.paper).name(), int(setup.paper));
        index = m_paper->count() - 1;
    }
    m_paper->setCurrentIndex(index);
    m_portrait = new QRadioButton(QStringLiteral("纵向"), this);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QStringLiteral("横向"), this);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    (setup.orientation == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    // The arrays run left, top, right, bottom, the order QMarginsF takes in setup(). The grid
    // below puts top and bottom in the first row.
    const char *names[4] = {"marginLeft", "marginTop", "marginRight", "marginBottom"};
    const double values[4] = {setup.marginsMm.left(), setup.marginsMm.top(), setup.marginsMm.right(),
                              setup.marginsMm.bottom()};
    for (int i = 0; i < 4; ++i)
        m_margins[i] = spin(this, QString::fromLatin1(names[i]), 0, 150, values[i], QStringLiteral(" 毫米"));
    m_header = spin(this, QStringLiteral("headerDistance"), 0, 100, setup.headerDistanceMm, QStringLiteral(" 毫米"));
    m_footer = spin(this, QStringLiteral("footerDistance"), 0, 100, setup.footerDistanceMm, QStringLiteral(" 毫米"));

    auto *paperBox = new QGroupBox(QStringLiteral("纸张"), this);
    auto *fp = new QFormLayout(paperBox);
    fp->addRow(QStringLiteral("纸张大小："), m_paper);
    auto *orient = new QHBoxLayout;
    orient->addWidget(m_portrait);
    orient->addWidget(m_landscape);
    fp->addRow(QStringLiteral("方向："), orient);
    auto *marginBox = new QGroupBox(QStringLiteral("页边距"), this);
    auto *g = new QGridLayout(marginBox);
    g->addWidget(new QLabel(QStringLiteral("上："), marginBox), 0, 0);
    g->addWidget(m_margins[1], 0, 1);
    g->addWidget(new QLabel(QStringLiteral("下："), marginBox), 0, 2);
    g->addWidget(m_margins[3], 0, 3);
    g->addWidget(new QLabel(QStringLiteral("左："), marginBox), 1, 0);
    g->addWidget(m_margins[0], 1, 1);
    g->addWidget(new QLabel(QStringLiteral("右："), marginBox), 1, 2);
    g->addWidget(m_margins[2], 1, 3);
    g->addWidget(new QLabel(QStringLiteral("页眉："), marginBox), 2, 0);
    g->addWidget(m_header, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("页脚："), marginBox), 2, 2);
    g->addWidget(m_footer, 2, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(paperBox);
    layout->addWidget(marginBox);
    layout->addWidget(okCancel(this));
}

// Reads the fields back into a fresh PageSetup. Nothing is kept from the set-up the dialog was
// opened with.
PageSetup PageSetupDialog::setup() const
{
    PageSetup s;
    // The item data was stored as an int, so it is cast back to the page-size id.
    s.paper = QPageSize::PageSizeId(m_paper->currentData().toInt());
    s.orientation = m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    s.marginsMm = QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(),
                            m_margins[3]->value());
    s.headerDistanceMm = m_header->value();
    s.footerDistanceMm = m_footer->value();
    return s;
}

} // namespace corvalen::doc

#pragma once

#include <QDialog>

class QPlainTextEdit;
class QTableWidget;

namespace corvalen {

/**
 * The common form of the small reference windows: one multi-line box filling the window with a
 * fixed text. The box is read-only (the text can still be selected and copied), and every window
 * is built anew from its text, so nothing from an earlier opening shows again.
 */
class TextBoxWindow : public QDialog {
public:
    /** FitLines: the face's size is chosen so that no line wraps and, without a scroll bar, all show. */
    enum Option { Plain = 0, GreyBackground = 1, VerticalScrollBar = 2, FitLines = 4 };

    TextBoxWindow(QWidget *parent, const QString &title, QSize size, const QString &text, int options);
    QPlainTextEdit *textBox() const { return m_box; }
    QString text() const;

private:
    void FitFontToLines(QSize size, const QString &text, bool allLinesShow);
    QPlainTextEdit *m_box = nullptr;
};

/** "农历24节气表": the 24 solar terms. */
class SolarTermsWindow final : public TextBoxWindow {
public:
    explicit SolarTermsWindow(QWidget *parent = nullptr);
};

/** "JOA评分表": the JOA low-back-pain score sheet. */
class JoaScoreWindow final : public TextBoxWindow {
public:
    explicit JoaScoreWindow(QWidget *parent = nullptr);
};

/** "颈椎病分型": the types of cervical spondylosis. */
class CervicalTypesWindow final : public TextBoxWindow {
public:
    explicit CervicalTypesWindow(QWidget *parent = nullptr);
};

/**
 * "乙肝两对半结果分析表": the hepatitis B five-marker patterns. The tab-separated text is shown as a
 * real table, so that a long analysis wraps inside its own column.
 */
class HepatitisBPanelWindow final : public TextBoxWindow {
public:
    explicit HepatitisBPanelWindow(QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTableWidget *m_table = nullptr;
};

} // namespace corvalen

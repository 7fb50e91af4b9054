#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace corvalen {

/**
 * The common form of the small reference windows: one multi-line box filling the window with a
 * fixed text. The box is read-only (the text can still be selected and copied), and every window
 * is built anew from its text, so nothing from an earlier opening shows again.
 */
class TextBoxWindow : public QDialog {
public:
    enum Option { Plain = 0, GreyBackground = 1, VerticalScrollBar = 2 };

    TextBoxWindow(QWidget *parent, const QString &title, QSize size, const QString &text, int options);
    QPlainTextEdit *textBox() const { return m_box; }
    QString text() const;

private:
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

/** "乙肝两对半结果分析表": the hepatitis B five-marker patterns. */
class HepatitisBPanelWindow final : public TextBoxWindow {
public:
    explicit HepatitisBPanelWindow(QWidget *parent = nullptr);
};

} // namespace corvalen

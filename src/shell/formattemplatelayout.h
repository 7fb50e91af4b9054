#pragma once

#include "documentsession.h"
#include "mainwindowparts.h"

#include <QObject>
#include <QString>

class QLabel;
class QPushButton;

namespace corvalen {

/**
 * The format-template layout: the document area shows one format template, with its title
 * (`透明标签4`), its stem (`透明标签3`), "保 存" (`按钮1`), "退 出" (`按钮2`) and the animated
 * picture beside the tall caption. It holds the template's title and stem. Its "保 存" and the
 * leave question write the template file; every item, 退 出 and every other layout leave it only
 * through the document session.
 */
class FormatTemplateLayout : public QObject, public DocumentOwner {
    Q_OBJECT
public:
    FormatTemplateLayout(const MainWindowParts &parts, std::function<void(MainLayout)> switchLayout,
                         QObject *parent = nullptr);

    /** Every "格式模板" item (index into TemplateEntries(); the action is named by its handler). */
    void OnMenuFormatTemplate(int templateEntry);
    void OnSaveFormatTemplate();
    void OnLeaveFormatTemplateMode();

    /** Shows or hides the layout's own controls as the frame's layout asks. */
    void setShown(bool shown);
    QString title() const { return m_title; }
    QString stem() const { return m_stem; }
    QLabel *caption() const { return m_caption; }

    // DocumentOwner
    bool MaySaveShownDocument() const override { return !m_stem.isEmpty(); }
    bool SaveShownDocument() override;
    QString ShownDocumentFile() const override;

private:
    /** Writes the template file, telling the outcome; true when it was written. */
    bool WriteTemplate();

    MainWindowParts m_parts;
    ProgramValues &m_values;
    std::function<void(MainLayout)> m_switchLayout;
    QString m_title; // shown in 透明标签4
    QString m_stem;  // the template file's name, shown in 透明标签3

    QLabel *m_titleLabel = nullptr;    // 透明标签4
    QLabel *m_stemLabel = nullptr;     // 透明标签3
    QPushButton *m_save = nullptr;     // 按钮1
    QPushButton *m_leave = nullptr;    // 按钮2
    QLabel *m_picture = nullptr;       // 图片框1
    QLabel *m_caption = nullptr;       // 透明标签5
};

} // namespace corvalen

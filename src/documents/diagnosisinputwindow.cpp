/*
 * A small dialog for entering a diagnosis. It uses an editable combo box with four preset items
 * and starts empty. OK passes the current text to the save callback and accepts only if there is
 * no callback or the callback returns true. Cancel rejects.
 */
#include "diagnosisinputwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace corvalen {

DiagnosisInputWindow::DiagnosisInputWindow(SaveTemplate save, QWidget *parent)
    : QDialog(parent), m_save(std::move(save))
{
    setObjectName(QStringLiteral("DiagnosisInputWindow"));
    setWindowTitle(QString());
    setFixedSize(273, 126);
    auto *label = new QLabel(QStringLiteral("请输入诊断"), this);
    label->setGeometry(16, 16, 64, 24);
    m_diagnosis = new QComboBox(this);
    m_diagnosis->setObjectName(QStringLiteral("组合框1"));
    m_diagnosis->setGeometry(96, 16, 144, 20);
    m_diagnosis->setEditable(true);
    // Typed text is never added to the list of items.
    m_diagnosis->setInsertPolicy(QComboBox::NoInsert);
    m_diagnosis->addItems({QStringLiteral("锁骨骨折"), QStringLiteral("肱骨干骨折"),
                           QStringLiteral("尺桡骨骨折"), QStringLiteral("骨盆骨折")});
    // No item is selected at the start, so the edit text begins empty.
    m_diagnosis->setCurrentIndex(-1);
    m_diagnosis->setEditText(QString());
    auto *ok = new QPushButton(QStringLiteral("确  定"), this);
    ok->setObjectName(QStringLiteral("确定"));
    ok->setGeometry(32, 56, 56, 24);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取  消"), this);
    cancel->setObjectName(QStringLiteral("取消"));
    cancel->setGeometry(160, 56, 56, 24);
    connect(ok, &QPushButton::clicked, this, &DiagnosisInputWindow::OnDiagnosisInputOk);
    connect(cancel, &QPushButton::clicked, this, &DiagnosisInputWindow::OnDiagnosisInputCancel);
}

void DiagnosisInputWindow::OnDiagnosisInputOk()
{
    // An empty m_save accepts at once. A callback that returns false leaves the dialog open so the
    // text can be changed.
    if (!m_save || m_save(m_diagnosis->currentText()))
        accept();
}

void DiagnosisInputWindow::OnDiagnosisInputCancel()
{
    reject();
}

} // namespace corvalen

/*
 * Turns the program's prompt requests into modal Qt dialogs. message maps the Prompter's icon and
 * button choices onto a QMessageBox, then maps the clicked button back onto an Answer. input wraps
 * a one-line QInputDialog. openFile and saveFile share one QFileDialog runner and differ only in
 * accept mode. qtFilters turns the program's pipe-separated description and pattern pairs into Qt
 * name filters, and the runner uses the same list to map the chosen filter back to its pair index.
 */
#include "prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace corvalen {

QStringList Prompter::qtFilters(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read two at a time, and a trailing description without its pattern is dropped, so
    // "A|*.a|B" yields one filter.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        const QString pattern = parts.at(i + 1);
        // "病历(*.ewd)" already names its pattern; Qt reads the pattern from the last parentheses.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + pattern + QLatin1Char(')');
        filters << description;
    }
    return filters;
}

Prompter::Answer QtPrompter::message(QWidget *parent, const QString &text, const QString &title,
                                     Icon icon, Buttons buttons)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    // Added buttons are told apart by pointer after exec, because exec does not return a standard
    // button code for them; Escape clicks the cancel button and so yields Cancel.
    case Buttons::SaveDiscardCancel: {
        QPushButton *save = box.addButton(QStringLiteral("保存"), QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(QStringLiteral("不保存"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save)
            return Answer::Save;
        if (box.clickedButton() == discard)
            return Answer::Discard;
        // Any other outcome, including the box closing with no click, counts as Cancel.
        return Answer::Cancel;
    }
    case Buttons::RestoreDiscard: {
        // No escape button: the box is answered by one of the two, never dismissed by accident.
        QPushButton *restore = box.addButton(QStringLiteral("恢复"), QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton(QStringLiteral("放弃"), QMessageBox::DestructiveRole);
        box.setDefaultButton(restore);
        box.exec();
        if (box.clickedButton() == restore)
            return Answer::Restore;
        if (box.clickedButton() == discard)
            return Answer::Discard;
        return Answer::Cancel;
    }
    }
    // Only the three standard-button choices reach this point, because both custom cases have
    // already returned.
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // An OK/Cancel box's Cancel button also lands here. Any unmatched result answers No for a
    // Yes/No box and Cancel otherwise.
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

bool QtPrompter::input(QWidget *parent, const QString &title, const QString &prompt,
                       const QString &initial, QString *answer)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, initial, &ok);
    // The answer is written only on acceptance, so a cancelled box leaves the caller's text
    // untouched; a null answer pointer still reports the outcome.
    if (ok && answer)
        *answer = text;
    return ok;
}

static Prompter::FileAnswer runFileDialog(QWidget *parent, const Prompter::FileDialog &dialog,
                                          QFileDialog::AcceptMode mode)
{
    QFileDialog fileDialog(parent, dialog.title, dialog.initialFolder);
    fileDialog.setAcceptMode(mode);
    // Open dialogs accept only a file that exists, while save dialogs accept any name.
    fileDialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    // The option is the inverse of the setting: confirmOverwrite true clears DontConfirmOverwrite.
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite, !dialog.confirmOverwrite);
    const QStringList filters = Prompter::qtFilters(dialog.filter);
    // An empty filter string, or one without a complete pair, leaves the dialog's own default
    // filter.
    if (!filters.isEmpty())
        fileDialog.setNameFilters(filters);
    Prompter::FileAnswer result;
    // A cancelled dialog returns the default FileAnswer: not accepted, an empty path and index 0.
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return result;
    result.accepted = true;
    result.path = fileDialog.selectedFiles().constFirst();
    // indexOf gives -1 when the selected filter is not in the list (for example when no filters
    // were set), and that is raised to 0.
    result.filterIndex = std::max(0, static_cast<int>(filters.indexOf(fileDialog.selectedNameFilter())));
    return result;
}

Prompter::FileAnswer QtPrompter::openFile(QWidget *parent, const FileDialog &dialog)
{
    return runFileDialog(parent, dialog, QFileDialog::AcceptOpen);
}

Prompter::FileAnswer QtPrompter::saveFile(QWidget *parent, const FileDialog &dialog)
{
    return runFileDialog(parent, dialog, QFileDialog::AcceptSave);
}

} // namespace corvalen

#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace corvalen {

/**
 * Every message box, OK/Cancel question, one-line input box and file dialog the program shows goes
 * through a Prompter. The real one (QtPrompter) wraps QMessageBox, QInputDialog and QFileDialog;
 * tests install a scripted one that records each call and answers it, so the exact texts a doctor
 * sees can be asserted. Handlers never call the Qt dialogs directly.
 */
class Prompter {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    /**
     * SaveDiscardCancel: "保存" / "不保存" / "取消", answered Save, Discard or Cancel.
     * RestoreDiscard: "恢复" / "放弃", answered Restore or Discard; Cancel when the box went without
     * either (the program was ended while it was open).
     */
    enum class Buttons { Ok, OkCancel, YesNo, SaveDiscardCancel, RestoreDiscard };
    enum class Answer { Ok, Cancel, Yes, No, Save, Discard, Restore };

    /** Settings of a file dialog that persist between uses, like one common dialog control. */
    struct FileDialog {
        QString filter;        // "描述(*.ext)|*.ext|…" pairs, as the program writes them
        QString title;
        QString initialFolder; // empty: the dialog's own choice
        /** A save dialog asks itself before it names an existing file; off where the caller asks. */
        bool confirmOverwrite = true;
    };
    struct FileAnswer {
        bool accepted = false;
        QString path;
        int filterIndex = 0;   // 0-based index of the filter pair chosen
    };

    virtual ~Prompter() = default;

    /** A message box; an empty title means the default (application) title. */
    virtual Answer message(QWidget *parent, const QString &text, const QString &title = {},
                           Icon icon = Icon::None, Buttons buttons = Buttons::Ok) = 0;
    /** A one-line input box; returns false when cancelled. */
    virtual bool input(QWidget *parent, const QString &title, const QString &prompt,
                       const QString &initial, QString *answer) = 0;
    virtual FileAnswer openFile(QWidget *parent, const FileDialog &dialog) = 0;
    virtual FileAnswer saveFile(QWidget *parent, const FileDialog &dialog) = 0;

    /** Converts "描述|模式|描述|模式" to the Qt filter list "描述 (模式)". */
    static QStringList qtFilters(const QString &pairs);
};

/** The Prompter over the real Qt dialogs. */
class QtPrompter final : public Prompter {
public:
    Answer message(QWidget *parent, const QString &text, const QString &title, Icon icon,
                   Buttons buttons) override;
    bool input(QWidget *parent, const QString &title, const QString &prompt, const QString &initial,
               QString *answer) override;
    FileAnswer openFile(QWidget *parent, const FileDialog &dialog) override;
    FileAnswer saveFile(QWidget *parent, const FileDialog &dialog) override;
};

} // namespace corvalen

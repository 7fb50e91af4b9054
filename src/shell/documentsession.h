#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace corvalen::doc {
class DocumentComponent;
class EwdDocument;
} // namespace corvalen::doc

namespace corvalen {

class Prompter;
class SessionEndWiring;

/** What the layout that shows the document tells the session about it. */
class DocumentOwner {
public:
    virtual ~DocumentOwner() = default;
    /** A command of this layout can write the shown document to the file it belongs to. */
    virtual bool MaySaveShownDocument() const = 0;
    /** Writes it as that command does, telling the outcome; true when it was written. */
    virtual bool SaveShownDocument() = 0;
    /** The file the shown document belongs to; empty when it belongs to none. */
    virtual QString ShownDocumentFile() const = 0;
};

/**
 * The one document of the main window, whichever layout shows it (a record, a format template, a
 * sample case, a file of the record library). It alone decides whether the shown document may be
 * left: every command that replaces, hides or closes it runs through LeaveFor, which asks
 * "病历已修改，是否保存？" once when the document is modified and this layout can save it. A
 * document that no command can save where it is shown takes no typing.
 *
 * The public questions (isModified, document, filePath) serve whoever must keep a modified document
 * when the program is ended from outside.
 */
class DocumentSession : public QObject {
    Q_OBJECT
public:
    DocumentSession(doc::DocumentComponent &component, Prompter *prompter, QWidget *parent);

    /** The layout now showing the document; nullptr while none does. */
    void setOwner(DocumentOwner *owner);
    DocumentOwner *owner() const { return m_owner; }

    /** The document area is shown. */
    bool isShown() const;
    /** The shown document has changes that are not in its file. */
    bool isModified() const;
    doc::EwdDocument &document() const;
    /** The file the shown document belongs to; empty when none is shown or it belongs to none. */
    QString filePath() const;
    /** A command of the current layout can write the shown document. */
    bool isSavable() const;

    /**
     * Whether the shown document may be left: false when the doctor keeps it (取消) or its save
     * failed. Inside LeaveFor it is already answered.
     */
    bool MayLeave();
    /** Runs `command` when the document may be left; the command's own steps ask no more. */
    bool LeaveFor(const std::function<void()> &command);

    /**
     * The view's own rule for typing (the discharged list and the query's results are read only).
     * The document takes typing only where the view allows it and the document can be saved.
     */
    void setViewEditable(bool editable);
    bool viewEditable() const { return m_viewEditable; }
    /** Applies the typing rule to what is shown now; called after the document or its owner changed. */
    void Refresh();
    /** A layout has just opened the shown document from its file (a recovery copy may wait for it). */
    void Opened();
    /** The document was written to `file`, or `file` deleted: nothing of it is left to keep. */
    void Settled(const QString &file);

    /** The keeper of a modified document when the session ends from outside; none: not kept. */
    void setSessionEnd(SessionEndWiring *sessionEnd) { m_sessionEnd = sessionEnd; }

private:
    doc::DocumentComponent &m_component;
    Prompter *m_prompter;
    QWidget *m_parent;
    DocumentOwner *m_owner = nullptr;
    SessionEndWiring *m_sessionEnd = nullptr;
    bool m_viewEditable = true;
    int m_granted = 0; // > 0 while a command that may leave the document runs
};

} // namespace corvalen

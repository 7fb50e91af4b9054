#pragma once

#include "recoverycopy.h"
#include "sessionend.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace corvalen::doc {
class DocumentComponent;
}

namespace corvalen {

class Prompter;

/** The file the shown document belongs to, as 保存 would write it. */
struct SessionFile {
    QString path;  // empty: nothing shown may be saved from this view
    RecoveredKind kind = RecoveredKind::Record;
};

/** What the session end needs of the window, and nothing more. */
struct SessionDocument {
    doc::DocumentComponent *component = nullptr;
    std::function<SessionFile()> shownFile;
};

/**
 * Keeps a doctor's unsaved typing when the session ends from outside. On SIGTERM or SIGHUP a
 * modified shown document that may be saved in its view is written as the recovery copy of its file
 * and the program ends normally; on the session manager's request the copy is written and the
 * program goes on, as the session manager decides the end. A copy that cannot be written is told and
 * the program stays, so that the doctor can still save; a second signal then ends it.
 *
 * The window calls OfferRecovery where it shows a record or template, and Settled after 保存 or
 * 不保存 (or deleting the record), which removes the copy of that file.
 */
class SessionEndWiring : public QObject {
    Q_OBJECT
public:
    SessionEndWiring(QWidget &window, Prompter *prompter, SessionDocument document);

    /** The shown document was just opened from its file: its recovery copy, if any, is offered. */
    void OfferRecovery();
    /** The shown document was saved or given up: its recovery copy goes. */
    void Settled();
    void Settled(const QString &file);

private:
    void OnSessionEnding(SessionEnd::Reason reason);

    QWidget &m_window;
    Prompter *m_prompter;
    SessionDocument m_document;
    SessionEnd *m_sessionEnd;
    bool m_telling = false;  // the failure message is up
};

} // namespace corvalen

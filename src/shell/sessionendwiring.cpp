/*
 * Watches SessionEnd's ending signal and protects unsaved typing. Before a program-ending reason
 * exits, a modified, visible document whose view gives a file path is written as that file's
 * recovery copy. If the write fails, the error goes to stderr and, when the program would end, to
 * a message box. The program then stays so the document can still be saved. m_telling covers the
 * message box's nested event loop: a program-ending reason arriving while it is up exits at once.
 */
#include "sessionendwiring.h"

#include "documentcomponent.h"
#include "prompter.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstdio>

namespace corvalen {

SessionEndWiring::SessionEndWiring(QWidget &window, Prompter *prompter, SessionDocument document)
    : QObject(&window), m_window(window), m_prompter(prompter), m_document(std::move(document)),
      m_sessionEnd(new SessionEnd(this))
{
    connect(m_sessionEnd, &SessionEnd::ending, this, &SessionEndWiring::OnSessionEnding);
}

void SessionEndWiring::OfferRecovery()
{
    // Nothing is offered when there is no component or it is hidden.
    if (!m_document.component || m_document.component->isHidden())
        return;
    const SessionFile file = m_document.shownFile();
    if (file.path.isEmpty())
        return;
    OfferRecoveryCopy(file.path, file.kind, *m_document.component, m_prompter, &m_window);
}

void SessionEndWiring::Settled()
{
    Settled(m_document.shownFile().path);
}

void SessionEndWiring::Settled(const QString &file)
{
    if (!file.isEmpty())
        RemoveRecoveryCopy(file);
}

void SessionEndWiring::OnSessionEnding(SessionEnd::Reason reason)
{
    const bool ends = SessionEnd::endsProgram(reason);
    if (m_telling) {
        // Asked again while the failure is on screen: whoever ends the program insists.
        if (ends)
            QCoreApplication::exit(0);
        return;
    }
    doc::DocumentComponent *component = m_document.component;
    const SessionFile file = m_document.shownFile();
    if (component && component->isModified() && !component->isHidden() && !file.path.isEmpty()) {
        const RecoveryWrite written = WriteRecoveryCopy(file.path, component->document());
        // After a failed write the function returns without exiting, for any reason.
        if (!written) {
            std::fprintf(stderr, "corvalen: %s %s\n", qUtf8Printable(written.error),
                         qUtf8Printable(RecoveryCopyPath(file.path)));
            if (ends && m_prompter) {
                m_telling = true;
                // The message is modal; while it is up a second ending signal reaches the branch
                // above.
                m_prompter->message(&m_window, written.error + QStringLiteral("\r\n请先保存，再退出程序。"));
                m_telling = false;
            }
            return;
        }
    }
    // Ends every event loop, the modal ones and the question boxes too; nothing more is asked.
    if (ends)
        QCoreApplication::exit(0);
}

} // namespace corvalen

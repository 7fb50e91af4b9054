#include "documentsession.h"

#include "documentcomponent.h"
#include "leaverecord.h"
#include "sessionendwiring.h"

#include <QWidget>

namespace corvalen {

DocumentSession::DocumentSession(doc::DocumentComponent &component, Prompter *prompter,
                                 QWidget *parent)
    : QObject(parent), m_component(component), m_prompter(prompter), m_parent(parent)
{
}

void DocumentSession::setOwner(DocumentOwner *owner)
{
    m_owner = owner;
    Refresh();
}

bool DocumentSession::isShown() const
{
    return !m_component.isHidden();
}

bool DocumentSession::isModified() const
{
    return isShown() && m_component.isModified();
}

doc::EwdDocument &DocumentSession::document() const
{
    return m_component.document();
}

QString DocumentSession::filePath() const
{
    return isShown() && m_owner ? m_owner->ShownDocumentFile() : QString();
}

bool DocumentSession::isSavable() const
{
    return isShown() && m_owner && !m_component.DocShowsUnreadableFile() && m_owner->MaySaveShownDocument();
}

bool DocumentSession::MayLeave()
{
    if (m_granted > 0)
        return true;
    const ShownRecord record{isModified(), isSavable(),
                             [this] { return m_owner && m_owner->SaveShownDocument(); },
                             [this] {
                                 if (m_sessionEnd)
                                     m_sessionEnd->Settled();
                             }};
    return MayLeaveShownRecord(record, m_prompter, m_parent);
}

bool DocumentSession::LeaveFor(const std::function<void()> &command)
{
    if (!MayLeave())
        return false;
    ++m_granted;
    command();
    --m_granted;
    Refresh();
    return true;
}

void DocumentSession::Opened()
{
    Refresh();
    if (m_sessionEnd)
        m_sessionEnd->OfferRecovery();
}

void DocumentSession::Settled(const QString &file)
{
    if (m_sessionEnd)
        m_sessionEnd->Settled(file);
}

void DocumentSession::setViewEditable(bool editable)
{
    m_viewEditable = editable;
    Refresh();
}

void DocumentSession::Refresh()
{
    // Typing into a document that cannot be saved here would be dropped by the next command
    // without a word. The rule reads the document a layout shows as its own; a hidden area keeps
    // the view's rule for the document it will show next.
    const bool owned = isShown() && m_owner && !m_owner->ShownDocumentFile().isEmpty();
    const bool typing = m_viewEditable && (!owned || isSavable());
    if (m_component.editable() != (typing ? 1 : 0))
        m_component.setEditable(typing ? 1 : 0);
}

} // namespace corvalen

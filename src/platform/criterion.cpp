/*
 * Converts a Criterion to and from its text form <field>='<value>'; parse and text() undo each
 * other's quote doubling.
 */
#include "database.h"

namespace corvalen {


std::optional<Criterion> Criterion::parse(const QString &text)
{
    const int equals = text.indexOf(QLatin1Char('='));
    // Splits at the first "="; with no "=", or one at the very start, there is no field.
    if (equals <= 0)
        return std::nullopt;
    QString field = text.left(equals).trimmed();
    // A bracketed field loses its brackets, so "[name] = 'O''Brien'" parses to field name and
    // value O'Brien.
    if (field.startsWith(QLatin1Char('[')) && field.endsWith(QLatin1Char(']')))
        field = field.mid(1, field.size() - 2).trimmed();
    const QString quoted = text.mid(equals + 1).trimmed();
    if (field.isEmpty() || quoted.size() < 2 || !quoted.startsWith(QLatin1Char('\''))
        || !quoted.endsWith(QLatin1Char('\'')))
        return std::nullopt;
    const QString inner = quoted.mid(1, quoted.size() - 2);
    QString value;
    value.reserve(inner.size());
    for (int i = 0; i < inner.size(); ++i) {
        if (inner.at(i) == QLatin1Char('\'')) {
            // Inside the value a quote is always written twice; a lone one means a malformed text.
            if (i + 1 >= inner.size() || inner.at(i + 1) != QLatin1Char('\''))
                return std::nullopt;
            ++i;
        }
        value.append(inner.at(i));
    }
    return Criterion{field, value};
}

QString Criterion::text() const
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The field is written without brackets, so the example above comes back as name='O''Brien'.
    return field + QStringLiteral("='") + escaped + QLatin1Char('\'');
}

} // namespace corvalen

#pragma once

#include <QString>

#include <ostream>

// Lets failing comparisons of Chinese texts print as text rather than bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Structure-aware fuzzing of the .ewd reader: each input is a whole .ewd file (the seeds are the
// shipped format templates and sample documents), and the mutator opens it, changes one value of
// one of its JSON entries (numbers to their limits and signs, strings, array lengths, nesting) or
// of its HTML copy, and zips it again, so that the changes reach the readers behind the archive's
// checksums. A third of the changes to a text structure set what makes layout work without making
// text (margins, padding, line heights, font sizes, property counts). Now and then it changes the
// raw bytes instead, for the archive itself. Every input is
// opened once without and once with the page view's layout attached.
#include "ewddocument.h"
#include "ewdformat.h"
#include "pagerenderer.h"

#include <QtGui/private/qfont_p.h>

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextLayout>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

using namespace corvalen::doc;

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

namespace {
#include "fuzzlayout.inc"

using Random = std::mt19937;

int below(Random &random, int n)
{
    return n <= 1 ? 0 : int(random() % unsigned(n));
}

QJsonValue mutatedNumber(Random &random, double value)
{
    static const double limits[] = {0, -1, 1, 2, 63, 64, 65, 255, 256, 257, 4999, 5000, 5001, 65535, 65536,
                                    2147483647.0, -2147483648.0, 2147483648.0, 4294967295.0, 1e9, -1e9, 1e300,
                                    -1e300, 9007199254740993.0, 0.5, -0.5, 1e-300};
    switch (below(random, 5)) {
    case 0: return -value;
    case 1: return value + 1;
    case 2: return value - 1;
    case 3: return value * (1 << below(random, 20));
    default: return limits[below(random, int(std::size(limits)))];
    }
}

QJsonValue mutatedString(Random &random, const QString &value)
{
    static const char *const strings[] = {"", "/etc/hostname", "../../../../etc/passwd", "pictures/../document.json",
                                          "file:///etc/hostname", "pictures/1.png", "pictures/", "\n\r\u2029",
                                          "#ff000000", "#zz", "A4", "landscape", "宋体", "\xef\xbf\xbc"};
    switch (below(random, 4)) {
    case 0: return QString(value).repeated(1 + below(random, 1000));
    case 1: return value.left(below(random, int(value.size()) + 1));
    default: return QString::fromUtf8(strings[below(random, int(std::size(strings)))]);
    }
}

// Every value of the tree, depth first, so that one can be picked at random.
void collect(const QJsonValue &value, QList<QJsonValue> &all)
{
    all.append(value);
    if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            collect(item, all);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collect(it.value(), all);
    }
}

// A copy of the tree with the value at place `target` (in collect's order) replaced by change(it).
QJsonValue rebuild(const QJsonValue &value, int &place, int target, const std::function<QJsonValue(const QJsonValue &)> &change)
{
    if (place++ == target)
        return change(value);
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(rebuild(item, place, target, change));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = rebuild(it.value(), place, target, change);
        return object;
    }
    return value;
}

QJsonValue mutatedValue(Random &random, const QJsonValue &value, const QList<QJsonValue> &all)
{
    if (value.isDouble())
        return mutatedNumber(random, value.toDouble());
    if (value.isString())
        return mutatedString(random, value.toString());
    if (value.isBool())
        return !value.toBool();
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        switch (below(random, 6)) {
        case 0: // shorter
            if (!array.isEmpty())
                array.removeAt(below(random, int(array.size())));
            return array;
        case 1: { // longer: an element many times over
            if (array.isEmpty())
                return QJsonArray{0};
            const QJsonValue item = array.at(below(random, int(array.size())));
            const int times = 1 << below(random, 14);
            for (int i = 0; i < times; ++i)
                array.insert(below(random, int(array.size()) + 1), item);
            return array;
        }
        case 2: // swapped
            if (array.size() > 1) {
                const int a = below(random, int(array.size()));
                const int b = below(random, int(array.size()));
                const QJsonValue x = array.at(a);
                array[a] = array.at(b);
                array[b] = x;
            }
            return array;
        case 3: return QJsonArray();
        default: // an element replaced by a value from elsewhere in the tree
            if (!array.isEmpty())
                array[below(random, int(array.size()))] = all.at(below(random, int(all.size())));
            return array;
        }
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        const QStringList keys = object.keys();
        switch (below(random, 3)) {
        case 0:
            if (!keys.isEmpty())
                object.remove(keys.at(below(random, int(keys.size()))));
            return object;
        case 1: {
            // Nesting: a part of the object becomes a copy of the whole object, so a table inside
            // its own cell, a frame inside itself, a format inside a list.
            QList<QJsonValue> inner;
            collect(value, inner);
            QList<int> places;
            for (int i = 1; i < inner.size(); ++i) {
                if (inner.at(i).isObject() || inner.at(i).isArray())
                    places.append(i);
            }
            if (places.isEmpty())
                return object;
            int place = 0;
            return rebuild(value, place, places.at(below(random, int(places.size()))),
                           [&value](const QJsonValue &) { return value; });
        }
        default:
            if (!keys.isEmpty())
                object.insert(keys.at(below(random, int(keys.size()))), all.at(below(random, int(all.size()))));
            return object;
        }
    }
    return mutatedNumber(random, 0);
}

QByteArray mutatedJson(Random &random, const QByteArray &bytes)
{
    const QJsonDocument json = QJsonDocument::fromJson(bytes);
    if (json.isNull())
        return bytes;
    const QJsonValue root = json.isObject() ? QJsonValue(json.object()) : QJsonValue(json.array());
    QList<QJsonValue> all;
    collect(root, all);
    const int target = below(random, int(all.size()));
    int place = 0;
    const QJsonValue changed = rebuild(root, place, target,
                                       [&](const QJsonValue &value) { return mutatedValue(random, value, all); });
    return changed.isObject() ? QJsonDocument(changed.toObject()).toJson(QJsonDocument::Compact)
                              : QJsonDocument(changed.toArray()).toJson(QJsonDocument::Compact);
}

// The values that make layout work without making text: paragraph margins and indents, line
// heights, font sizes and spacing, frame and cell margins, padding, borders and heights, each set
// on one format of a text structure to a size from ordinary to absurd; or a format given
// thousands of properties of its own.
QByteArray mutatedLayout(Random &random, const QByteArray &bytes)
{
    const QJsonDocument json = QJsonDocument::fromJson(bytes);
    QJsonObject root = json.object();
    QJsonArray formats = root.value(QStringLiteral("formats")).toArray();
    if (formats.isEmpty())
        return bytes;
    struct Property {
        int id;
        const char *tag;
    };
    static const Property properties[] = {
        {QTextFormat::BlockTopMargin, "d"},   {QTextFormat::BlockBottomMargin, "d"}, {QTextFormat::BlockLeftMargin, "d"},
        {QTextFormat::BlockRightMargin, "d"}, {QTextFormat::TextIndent, "d"},        {QTextFormat::BlockIndent, "i"},
        {QTextFormat::LineHeight, "d"},       {QTextFormat::LineHeightType, "i"},    {QTextFormat::FontPointSize, "d"},
        {QTextFormat::FontPixelSize, "i"},    {QTextFormat::FontLetterSpacing, "d"}, {QTextFormat::FontLetterSpacingType, "i"},
        {QTextFormat::FontWordSpacing, "d"},  {QTextFormat::FontStretch, "i"},       {QTextFormat::FontSizeAdjustment, "i"},
        {QTextFormat::FrameBorder, "d"},      {QTextFormat::FrameMargin, "d"},       {QTextFormat::FramePadding, "d"},
        {QTextFormat::FrameTopMargin, "d"},   {QTextFormat::FrameHeight, "len"},     {QTextFormat::FrameWidth, "len"},
        {QTextFormat::TableCellSpacing, "d"}, {QTextFormat::TableCellPadding, "d"},  {QTextFormat::TableCellTopPadding, "d"},
        {QTextFormat::TableCellBottomPadding, "d"}, {QTextFormat::TableCellLeftPadding, "d"},
    };
    static const double sizes[] = {0, 1, 2, 4, 12, 100, 1000, 1638, 4000, 10000, 99999, 100000, -100000, -1};
    const int place = below(random, int(formats.size()));
    QJsonObject format = formats.at(place).toObject();
    QJsonObject p = format.value(QStringLiteral("p")).toObject();
    if (below(random, 8) == 0) {
        const int count = 1 << below(random, 18);
        for (int i = 0; i < count; ++i)
            p.insert(QString::number(QTextFormat::UserProperty + 16 + i), QJsonArray{QStringLiteral("i"), i});
    } else {
        for (int round = 1 + below(random, 3); round > 0; --round) {
            const Property &property = properties[below(random, int(std::size(properties)))];
            const double size = sizes[below(random, int(std::size(sizes)))];
            const QString tag = QString::fromLatin1(property.tag);
            const QJsonValue value = tag == QLatin1String("len") ? QJsonValue(QJsonArray{1, size})
                : tag == QLatin1String("i")                     ? QJsonValue(int(size))
                                                                : QJsonValue(size);
            p.insert(QString::number(property.id), QJsonArray{tag, value});
        }
    }
    format.insert(QStringLiteral("p"), p);
    formats[place] = format;
    root.insert(QStringLiteral("formats"), formats);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray mutatedHtml(Random &random, QByteArray html)
{
    static const char *const pieces[] = {"<table><tr><td>", "</td></tr></table>", "<p>", "<br>", "<img src=\"/etc/hostname\">",
                                         "<img src=\"../x.png\">", "<img src=\"pictures/1.png\" width=\"99999\">",
                                         "<td rowspan=\"2147483647\">", "<td colspan=\"99999\">", "<li>", "<ol>"};
    const QByteArray piece(pieces[below(random, int(std::size(pieces)))]);
    const int times = 1 << below(random, 12);
    const qsizetype at = below(random, int(html.size()) + 1);
    html.insert(at, piece.repeated(times));
    return html;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit its fonts would be released after Qt's per-thread font data is gone.
    static auto *app = new QGuiApplication(*argc, *argv);
    Q_UNUSED(app);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    Random random(seed);
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    EwdEntries entries = ewdArchiveEntries(file);
    QList<int> texts;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).first.endsWith(QLatin1String(".json")) || entries.at(i).first.endsWith(QLatin1String(".html")))
            texts.append(i);
    }
    if (texts.isEmpty() || below(random, 10) == 0)
        return LLVMFuzzerMutate(data, size, maxSize);
    // One to three changes, to one entry or several.
    for (int round = 1 + below(random, 3); round > 0; --round) {
        auto &entry = entries[texts.at(below(random, int(texts.size())))];
        const bool structure = entry.first == QLatin1String("body.json") || entry.first == QLatin1String("header.json")
            || entry.first == QLatin1String("footer.json");
        entry.second = entry.first.endsWith(QLatin1String(".html")) ? mutatedHtml(random, entry.second)
            : structure && below(random, 3) == 0                     ? mutatedLayout(random, entry.second)
                                                                     : mutatedJson(random, entry.second);
    }
    // An HTML copy speaks only when its JSON structure is missing.
    if (below(random, 4) == 0) {
        static const QString structures[] = {QStringLiteral("body.json"), QStringLiteral("header.json"), QStringLiteral("footer.json")};
        const QString drop = structures[below(random, 3)];
        entries.removeIf([&drop](const auto &entry) { return entry.first == drop; });
    }
    const QByteArray zipped = makeEwdArchive(entries);
    if (zipped.isEmpty() || size_t(zipped.size()) > maxSize)
        return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, zipped.constData(), size_t(zipped.size()));
    return size_t(zipped.size());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    openBothWays(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}

#pragma once

#include "ewdformat.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QProcess;

namespace corvalen::doc {

class EwdDocument;

/**
 * Text of a .txt file: UTF-8 (with or without BOM), UTF-16 LE/BE or UTF-32 with BOM; bytes that are
 * not valid UTF-8 are read as GB18030, the encoding of Chinese Windows text files.
 */
QString decodeText(const QByteArray &data);

/** Reads a .txt file into the document: one paragraph per line, in the body's default font. */
LoadResult loadTextFile(const QString &path, EwdDocument &doc);

/** How a wait for the converter ended. */
enum class DocWait { Finished, TimedOut, Cancelled };

/** How a .doc file is converted; tests replace the converter. */
struct DocImportOptions {
    /** Program to run; empty: soffice / libreoffice found on PATH. */
    QString converter;
    /** How long the converter may run; negative: as long as it takes. */
    int timeoutMs = 60000;
    /**
     * Where the converter keeps its profile from one import to the next; empty: in a temporary
     * folder kept for the session.
     */
    QString profileFolder;
    /** Waits for the running converter; empty: blocks until it ends or times out. */
    std::function<DocWait(QProcess &process, int timeoutMs)> wait;
};

/**
 * Waits for the converter while the event loop runs (the window repaints and its progress dialog
 * takes clicks); cancelled is asked every few milliseconds.
 */
DocWait waitForConverter(QProcess &process, int timeoutMs, const std::function<bool()> &cancelled);

inline const QString docNoConverterText = QStringLiteral("无法打开 .doc 文件：本机没有安装转换程序。");
inline const QString docConvertFailedText = QStringLiteral("无法打开 .doc 文件：转换失败。");
inline const QString docTimeoutText = QStringLiteral("无法打开 .doc 文件：转换超时。");
/** A conversion the user cancelled: nothing is opened and the shown document stays. */
inline const QString docCancelledText = QStringLiteral("已取消打开 .doc 文件。");
inline const QString unknownTypeText = QStringLiteral("不支持的文件类型，无法打开。");

/** The converter that loadDocFile would run, or an empty text if none is installed. */
QString findDocConverter(const DocImportOptions &options = {});

/**
 * Converts a .doc file to HTML with the office converter in a separate process (a kept profile, no
 * shell, a time limit) and loads it: body, page header and page footer, page-number fields as fields.
 * Face names are kept: the converter's style sheet, which would override them, is left out.
 */
LoadResult loadDocFile(const QString &path, EwdDocument &doc, const DocImportOptions &options = {});

/** Opens .ewd, .doc or .txt by extension (case-insensitive); anything else is refused. */
LoadResult loadAnyFile(const QString &path, EwdDocument &doc, const DocImportOptions &docOptions = {});

} // namespace corvalen::doc

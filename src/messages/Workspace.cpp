#include "messages/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "messages/DocumentFile.h"
#include "messages/DocumentList.h"
#include "messages/FileReplace.h"
#include "messages/RtfWriter.h"

namespace ornivel {
namespace {

void RestoreEntry(const QString& folder, const QStringList& lines, int index,
                  const CreateHiddenDocument& create) {
    const auto line = [&](int n) { return lines[index * kDocumentListLinesPerEntry + n]; };
    const QString fileName = line(2);
    WorkspaceDocument& document = create(line(0));
    document.SetCaption(line(1));
    if (!fileName.isEmpty())
        document.SetFileName(fileName);

    const QString documentPath = QDir(folder).filePath(WorkspaceDocumentFileName(index));
    if (QFile::exists(documentPath)) {
        const Document stored = ReadDocumentFile(documentPath);
        document.SetText(stored.text);
        document.SetDocumentFont(stored.font);
    }

    // Width, height, top and left, in this order; the first that is no number ends the entry.
    int values[4] = {};
    int parsed = 0;
    for (bool ok = true; parsed < 4; ++parsed) {
        values[parsed] = line(3 + parsed).toInt(&ok, 10);
        if (!ok)
            break;
    }
    QRect geometry = document.Geometry();
    if (parsed > 0)
        geometry.setWidth(values[0]);
    if (parsed > 1)
        geometry.setHeight(values[1]);
    if (parsed > 2)
        geometry.moveTop(values[2]);
    if (parsed > 3)
        geometry.moveLeft(values[3]);
    document.SetGeometry(geometry);
}

// One file of the workspace replaced whole; DocumentError names it when it cannot be.
void WriteWorkspaceFile(const QString& path, QByteArrayView content) {
    try {
        ReplaceFile(path, content, ReplacedMode::AsBefore);
    } catch (const FileReplaceError& e) {
        throw DocumentError(QStringLiteral("Cannot write \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), e.Reason()));
    }
}

} // namespace

QString WorkspaceDocumentFileName(int index) {
    return QStringLiteral("Rich%1.dat").arg(index);
}

void SaveWorkspace(const QString& folder, std::span<WorkspaceDocument* const> documents) {
    const QDir dir(folder);
    if (!QDir().mkpath(folder))
        throw DocumentError(QStringLiteral("Cannot create the folder \"%1\"")
                                .arg(QDir::toNativeSeparators(folder)));
    // The folder is the workspace's own and its lock is held: any temporary in it was left by a
    // save that died halfway.
    RemoveReplaceLeftovers(folder, [](const QString&) { return true; });
    QStringList lines;
    QStringList failures;
    int stored = 0;
    for (const WorkspaceDocument* document : documents) {
        const QString path = dir.filePath(WorkspaceDocumentFileName(stored));
        try {
            WriteWorkspaceFile(path, WriteRtf(document->Text(), document->DocumentFont()));
        } catch (const DocumentError& e) {
            failures.append(QString::fromUtf8(e.what()));
            // An older file of that name would come back under this window's caption: without
            // it the window comes back empty; where it cannot go, the window is left out and
            // the next one takes the name.
            if (QFileInfo(path).isFile() && !QFile::remove(path))
                continue;
        }
        ++stored;
        const QRect g = document->Geometry();
        lines << document->TabName() << document->Caption() << document->FileName()
              << QString::number(g.width()) << QString::number(g.height())
              << QString::number(g.top()) << QString::number(g.left());
    }
    const QString listPath = dir.filePath(QLatin1String(kDocumentListFileName));
    try {
        WriteWorkspaceFile(listPath, FormatDocumentList(lines));
    } catch (const DocumentError& e) {
        failures.append(QString::fromUtf8(e.what()));
    }
    if (!failures.isEmpty())
        throw DocumentError(failures.join(u'\n'));
}

bool RestoreWorkspace(const QString& folder, const CreateHiddenDocument& create) {
    QFile list(QDir(folder).filePath(QLatin1String(kDocumentListFileName)));
    if (!QFileInfo(folder).isDir() || !list.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = ParseDocumentList(list.readAll());
    const int entries = int(lines.size() / kDocumentListLinesPerEntry);
    for (int i = 0; i < entries; ++i) {
        try {
            RestoreEntry(folder, lines, i, create);
        } catch (const std::exception&) {
            // A broken entry is skipped without a word, as the operator cannot act on it.
        }
    }
    return true;
}

} // namespace ornivel

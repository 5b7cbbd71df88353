#pragma once

#include <QByteArray>
#include <QString>

// The document type that the first bytes of a file carry: "ABIF" and ".scf" traces, the native archive,
// FASTA (">" first, after a byte-order mark and blank lines) and ClustalW ("CLUSTAL" first); empty when the
// bytes carry no signature. Binary signatures are certain; the text ones only tell text apart from traces.
struct FileSignature {
    QString type;
    bool binary = false;
};
FileSignature fileSignature(const QByteArray& head);
// The first bytes of a file that fileSignature needs; empty when the file cannot be read.
QByteArray fileHead(const QString& path);

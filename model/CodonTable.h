#pragma once

#include "model/Sequence.h"

#include <QString>
#include <QStringList>

#include <vector>

// One codon table: 64 codons in the system's order with their amino acids and usage counts.
struct CodonTableDic {
    QString Name;
    QStringList Seq;           // 64 codons
    QStringList AA;            // 64 one-letter amino acids, "*" a stop
    std::vector<qint64> Count; // 64 usage counts
    QString Start;             // start codons separated by ", "
    QString Memo;
    ExtraEntries extras;

    bool operator==(const CodonTableDic& o) const;
    bool operator!=(const CodonTableDic& o) const { return !(*this == o); }

    // The 64 codons in table order: second base slowest, then the first, then the third, each T, C, A, G.
    static QStringList standardCodons();
    // Index of a codon (three of T/U, C, A, G in either case) in table order, or -1.
    static int codonIndex(const char* codon);
    static CodonTableDic universal();
    static CodonTableDic mitochondrialVertebrate();
    static const QString& builtInMemo();
};
using CodonTableArray = std::vector<CodonTableDic>;

// The two built-in tables, in their order.
CodonTableArray builtInCodonTables();

// Readable form of codon tables for the user's defaults (JSON text). Keys the model does not know are not kept there.
QString codonTablesToText(const CodonTableArray& tables);
bool codonTablesFromText(const QString& text, CodonTableArray* out);

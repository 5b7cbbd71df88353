/*
 * Builds the two built-in codon tables, finds a codon's place in them, and turns tables into JSON
 * text and back. The 64 codons run with the second base slowest, then the first, then the third,
 * each in the order T, C, A, G. The amino acid strings, standardCodons, baseIndex and codonIndex
 * all rest on this order, so none of them can change alone.
 */
#include "model/CodonTable.h"

namespace {
// The numbers follow the bases string in standardCodons. U counts as T, so RNA and DNA codons get
// the same index; -1 marks other letters such as N.
int baseIndex(char c) {
    switch (c) {
    case 'T':
    case 't':
    case 'U':
    case 'u':
        return 0;
    case 'C':
    case 'c':
        return 1;
    case 'A':
    case 'a':
        return 2;
    case 'G':
    case 'g':
        return 3;
    default:
        return -1;
    }
}

CodonTableDic makeTable(const char* name, const char* aa, const char* start) {
    CodonTableDic t;
    t.Name = QString::fromLatin1(name);
    t.Seq = CodonTableDic::standardCodons();
    // The string aa must hold at least 64 letters, one per codon in the order of standardCodons.
    for (int i = 0; i < 64; ++i)
        t.AA << QString(QChar::fromLatin1(aa[i]));
    t.Count.assign(64, 0);
    t.Start = QString::fromLatin1(start);
    t.Memo = CodonTableDic::builtInMemo();
    return t;
}
} // namespace

bool CodonTableDic::operator==(const CodonTableDic& o) const {
    return Name == o.Name && Seq == o.Seq && AA == o.AA && Count == o.Count && Start == o.Start && Memo == o.Memo &&
           sameExtras(extras, o.extras);
}

QStringList CodonTableDic::standardCodons() {
    static const char bases[] = "TCAG";
    QStringList out;
    for (int second = 0; second < 4; ++second)
        for (int first = 0; first < 4; ++first)
            for (int third = 0; third < 4; ++third) {
                const char codon[4] = {bases[first], bases[second], bases[third], 0};
                out << QString::fromLatin1(codon);
            }
    return out;
}

int CodonTableDic::codonIndex(const char* codon) {
    // All three characters are read before the test, so codon must have at least three.
    const int b1 = baseIndex(codon[0]), b2 = baseIndex(codon[1]), b3 = baseIndex(codon[2]);
    if (b1 < 0 || b2 < 0 || b3 < 0) return -1;
    // Gives the place in standardCodons: ATG has b1 = 2, b2 = 0 and b3 = 3, so 0 * 16 + 2 * 4 + 3
    // = 11, where the universal table has M.
    return b2 * 16 + b1 * 4 + b3;
}

const QString& CodonTableDic::builtInMemo() {
    static const QString memo = QStringLiteral(
        "Memo: (1) Asterisk (*) is a stop codon. (2) Start codons must be separated by comma (,). (3) If you enter the "
        "codon usage in 'Count' area, 'Total codons' and 'Freq' (frequency per thousand) will be filled in "
        "automatically. (4) 'Count' is used in 'Nt view'.");
    return memo;
}

CodonTableDic CodonTableDic::universal() {
    return makeTable("Universal", "FFLLLLLLIIIMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNKKDDEECC*WRRRRSSRRGGGG", "ATG");
}

// The amino acids differ from the universal ones at ATA (index 10, M), TGA (50, W), and AGA and
// AGG (58 and 59, stop).
CodonTableDic CodonTableDic::mitochondrialVertebrate() {
    return makeTable("Mitochondrial (vertebrate)", "FFLLLLLLIIMMVVVVSSSSPPPPTTTTAAAAYY**HHQQNNKKDDEECCWWRRRRSS**GGGG",
                     "ATC, ATA, ATG");
}

CodonTableArray builtInCodonTables() {
    return {CodonTableDic::universal(), CodonTableDic::mitochondrialVertebrate()};
}

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString codonTablesToText(const CodonTableArray& tables) {
    QJsonArray array;
    for (const auto& t : tables) {
        QJsonObject o;
        o.insert(QStringLiteral("Name"), t.Name);
        o.insert(QStringLiteral("Seq"), QJsonArray::fromStringList(t.Seq));
        o.insert(QStringLiteral("AA"), QJsonArray::fromStringList(t.AA));
        QJsonArray counts;
        // JSON numbers are read as doubles, so counts are exact up to 2^53.
        for (qint64 c : t.Count)
            counts.append(double(c));
        o.insert(QStringLiteral("Count"), counts);
        o.insert(QStringLiteral("Start"), t.Start);
        o.insert(QStringLiteral("Memo"), t.Memo);
        array.append(o);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool codonTablesFromText(const QString& text, CodonTableArray* out) {
    // The tables are built aside, so out keeps its old content whenever the result is false. Name,
    // Seq and AA must be present with the right types, while a missing Count, Start or Memo comes
    // out empty. An empty JSON array is accepted and gives no tables; an empty text is not.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return false;
    CodonTableArray tables;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject()) return false;
        const QJsonObject o = v.toObject();
        CodonTableDic t;
        auto strings = [&](const char* key, QStringList* list) {
            const QJsonValue a = o.value(QLatin1String(key));
            if (!a.isArray()) return false;
            for (const QJsonValue& s : a.toArray()) {
                if (!s.isString()) return false;
                *list << s.toString();
            }
            return true;
        };
        if (!o.value(QLatin1String("Name")).isString() || !strings("Seq", &t.Seq) || !strings("AA", &t.AA))
            return false;
        t.Name = o.value(QLatin1String("Name")).toString();
        for (const QJsonValue& c : o.value(QLatin1String("Count")).toArray())
            t.Count.push_back(qint64(c.toDouble()));
        t.Start = o.value(QLatin1String("Start")).toString();
        t.Memo = o.value(QLatin1String("Memo")).toString();
        tables.push_back(std::move(t));
    }
    *out = std::move(tables);
    return true;
}

#pragma once

// Builders of small trace and older-format files for the reader tests.
#include <QByteArray>

#include <vector>

namespace alxtest {

// Big-endian numbers appended, or written over four bytes at an offset.
void put32(QByteArray& b, quint32 v);
void put16(QByteArray& b, quint16 v);
void set32(QByteArray& b, qsizetype at, quint32 v);

// An SCF file: version 3 keeps channels in blocks, older versions one record per point.
struct Scf {
    char version = '3';
    int sampleSize = 2;
    std::vector<quint32> stored[4]; // A, C, G, T as the file stores them
    std::vector<quint32> peaks;
    QByteArray bases;
};

// A 128-byte header, the samples, then the bases (no comments).
QByteArray scfBytes(const Scf& s);

// An ABIF directory item; items of 4 bytes or fewer are written into their entry.
struct Item {
    const char* name;
    quint32 number;
    quint16 type; // 2 char, 4 short
    quint16 elementSize;
    QByteArray data;
};

Item shorts(const char* name, quint32 number, std::vector<int> values);
Item chars(const char* name, quint32 number, const QByteArray& text);
QByteArray abifBytes(const std::vector<Item>& items, quint16 version = 101);

// A file of the older format and its parts.
struct OldRow {
    QByteArray name;
    QByteArray residues;
    quint32 start = 1;
    bool countsZero = true;
};

struct OldBox {
    quint32 first, last;
    QByteArray comment; // empty: no comment
};

struct OldFile {
    int major = 4, minor = 0;
    quint32 fontSize = 12, charWide = 7, n = 60, lineSpace = 2, space = 3;
    std::vector<OldRow> rows;
    std::vector<OldBox> boxes;
    bool startNumbers = true; // the parts the file holds
    bool comments = true;
};

QByteArray oldBytes(const OldFile& f);

} // namespace alxtest

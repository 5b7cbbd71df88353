#pragma once

#include "formats/ReaderSupport.h"

// Trace files from sequencing machines: one row with its base calls, one peak position per
// base and the four channels A, C, G and T. A file of another kind, or one whose counts and
// offsets reach past its end, gives the reader's alert ("noSCFFile", "noABIFFile") and no row.

// readSCFFile: SCF versions 2 and 3, 1- and 2-byte samples.
RowsRead readSCFFile(const QString& path);
RowsRead readSCFData(const QByteArray& bytes, const QString& name);
// _get2ndDerivative:sampleNum: decodes a channel of second differences in place: two running
// sums in the arithmetic of the sample width (sampleSize 1: modulo 256, else modulo 65536).
void _get2ndDerivative(SeqSample* values, qint64 sampleNum, int sampleSize);

// readABIFFile: the base calls, peak positions and analysed channels of an ABIF file.
RowsRead readABIFFile(const QString& path);
RowsRead readABIFData(const QByteArray& bytes, const QString& name);

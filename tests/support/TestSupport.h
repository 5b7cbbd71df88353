#pragma once

#include "model/FactorDic.h"
#include "model/Records.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace alxtest {

// User defaults in a private file that lives as long as the object.
class PrivateDefaults {
public:
    PrivateDefaults();
    UserDefaults& operator*() { return *m_defaults; }
    UserDefaults* operator->() { return m_defaults.get(); }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<UserDefaults> m_defaults;
};

// Bytes from hex text with any white space: "84 01 40".
QByteArray hex(const char* text);
QString toHex(const QByteArray& bytes);

// Full path of a program on PATH, or empty.
QString findProgram(const QString& name);
// Runs a program; returns its standard output, or sets *ok false.
QByteArray runProgram(const QString& program, const QStringList& args, const QByteArray& input, bool* ok);

QString dataPath(const QString& name);

// The sequences of a FASTA text (a reference tool's output), by the first word of their names.
std::map<QByteArray, QByteArray> fastaByName(const QByteArray& text);

// A record of a row's columns from .. to.
// An independent copy: no row, record or buffer is shared with the source.
FactorDic deepCopy(const FactorDic& d);

template <typename R> std::shared_ptr<R> record(const SequencePtr& row, qint64 from, qint64 to) {
    auto r = std::make_shared<R>();
    r->Sequence = row;
    r->charNo = from;
    r->charNo2 = to;
    return r;
}

} // namespace alxtest

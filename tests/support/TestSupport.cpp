#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace alxtest {

PrivateDefaults::PrivateDefaults() {
    m_path = m_dir.filePath(QStringLiteral("defaults.ini"));
    m_defaults = std::make_unique<UserDefaults>(m_path);
}

QByteArray hex(const char* text) {
    QByteArray clean;
    for (const char* p = text; *p; ++p)
        if (!isspace(uchar(*p))) clean.append(*p);
    return QByteArray::fromHex(clean);
}

QString toHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

QString findProgram(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

QByteArray runProgram(const QString& program, const QStringList& args, const QByteArray& input, bool* ok) {
    QProcess p;
    p.start(program, args);
    *ok = p.waitForStarted(10000);
    if (!*ok) return {};
    p.write(input);
    p.closeWriteChannel();
    *ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

std::map<QByteArray, QByteArray> fastaByName(const QByteArray& text) {
    std::map<QByteArray, QByteArray> out;
    QByteArray name;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith('>')) {
            name = line.mid(1).split(' ').first().trimmed();
            out[name];
        } else if (!name.isEmpty()) {
            out[name] += line.trimmed();
        }
    }
    return out;
}

QString dataPath(const QString& name) {
    return QStringLiteral(ALX_TEST_DATA_DIR "/") + name;
}

} // namespace alxtest

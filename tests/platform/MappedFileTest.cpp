// A file read from its mapping: the same bytes after its pages are given back, and no crash when another
// program cuts it short while it is mapped.
#include "platform/MappedFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QByteArray pattern(qsizetype n) {
    QByteArray b(n, '\0');
    for (int i = 0; i < int(n); ++i)
        b[i] = char('A' + i % 23);
    return b;
}

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("mapped.bin"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}
} // namespace

TEST(MappedFile, GivenBackPagesReadAsTheFile) {
    QTemporaryDir dir;
    const QByteArray bytes = pattern(3 << 20);
    MappedFile file;
    ASSERT_TRUE(file.open(writeFile(dir, bytes)));
    ASSERT_EQ(file.size(), bytes.size());
    EXPECT_EQ(file.bytes(), bytes);
    file.releaseBefore(2 << 20);
    file.releaseBefore(1 << 20); // going back gives nothing more back
    EXPECT_EQ(file.bytes(), bytes);
    EXPECT_FALSE(file.cutShort());

    MappedFile empty, missing;
    QFile(dir.filePath(QStringLiteral("empty"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(empty.open(dir.filePath(QStringLiteral("empty"))));
    EXPECT_EQ(empty.size(), 0);
    EXPECT_FALSE(missing.open(dir.filePath(QStringLiteral("none"))));
}

TEST(MappedFile, FileCutShortWhileMappedReadsAsZerosAndIsKnown) {
    QTemporaryDir dir;
    const QByteArray bytes = pattern(1 << 20);
    const QString path = writeFile(dir, bytes);
    MappedFile file;
    ASSERT_TRUE(file.open(path));
    const char* p = file.bytes().constData();
    const qint64 firstHalf = std::count(p, p + file.size() / 2, 'A');
    ASSERT_TRUE(QFile::resize(path, 4096)); // another program truncates the file
    qint64 zeros = 0;
    for (qint64 i = 0; i < file.size(); ++i)
        zeros += p[i] == 0;
    EXPECT_TRUE(file.cutShort());
    EXPECT_EQ(zeros, file.size() - 4096);
    EXPECT_GT(firstHalf, 0);
}

// The installed desktop files of the program: MIME types by extension, the .desktop file as their handler and
// the hicolor icons, as the desktop's own tools and Qt find them under the install prefix
// (ALX_INSTALL_PREFIX, first in XDG_DATA_DIRS, set by the test's CMakeLists).
// With ALX_PICTURES set to a folder, the 48 px type icons are also written there.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kPrefix = QStringLiteral(ALX_INSTALL_PREFIX);
const QString kDesktopFile = QStringLiteral(ALX_DESKTOP_ID ".desktop");

struct DocumentType {
    const char* extension;
    const char* mime;
};
const DocumentType kTypes[] = {{"alrx", "application/x-alignarix-dna"},
                               {"alra", "application/x-alignarix-protein"},
                               {"alro", "application/x-alignarix-other"},
                               {"alrp", "application/x-alignarix-plasmid"},
                               {"alcq", "application/x-alignarix-alcq"}};

// The output of a program (stdout and stderr), with its exit code.
QString run(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000)) return QStringLiteral("<%1 did not finish>").arg(program);
    if (code) *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Each extension in lower, upper and mixed case.
QStringList spellings(const QString& ext) {
    QString mixed = ext;
    mixed[0] = mixed[0].toUpper();
    mixed[2] = mixed[2].toUpper();
    return {ext, ext.toUpper(), mixed};
}

} // namespace

TEST(Installed, EveryExtensionHasItsTypeInAnyCase) {
    QTemporaryDir dir;
    QMimeDatabase db;
    for (const DocumentType& t : kTypes) {
        for (const QString& ext : spellings(QString::fromLatin1(t.extension))) {
            // Not empty: gio calls an empty file text/plain whatever its name. The native header is the same for
            // every type, so the name alone decides.
            const QString path = dir.filePath(QStringLiteral("doc.") + ext);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x13NSMutableDictionary", 36));
            f.close();
            EXPECT_EQ(db.mimeTypeForFile(path).name(), QLatin1String(t.mime)) << ext.toStdString();
            const QString info = run(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                                             QStringLiteral("standard::content-type"), path});
            EXPECT_TRUE(info.contains(QStringLiteral("standard::content-type: ") + QLatin1String(t.mime)))
                << ext.toStdString() << ": " << info.toStdString();
        }
        const QMimeType type = db.mimeTypeForName(QLatin1String(t.mime));
        ASSERT_TRUE(type.isValid()) << t.mime;
        EXPECT_EQ(type.iconName(), QString::fromLatin1(t.mime).replace(QLatin1Char('/'), QLatin1Char('-')));
        EXPECT_EQ(type.genericIconName(), QStringLiteral("application-x-generic"));
        EXPECT_FALSE(type.comment().isEmpty());
    }
}

TEST(Installed, DesktopFileHandlesEveryTypeAndIsValid) {
    const QString desktop = kPrefix + QStringLiteral("/share/applications/") + kDesktopFile;
    ASSERT_TRUE(QFile::exists(desktop)) << desktop.toStdString();
    int code = -1;
    const QString validate = run(QStringLiteral("desktop-file-validate"), {desktop}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(validate.isEmpty()) << validate.toStdString();
    for (const DocumentType& t : kTypes) {
        const QString handlers = run(QStringLiteral("gio"), {QStringLiteral("mime"), QLatin1String(t.mime)});
        EXPECT_TRUE(handlers.contains(kDesktopFile)) << t.mime << ": " << handlers.toStdString();
    }
    for (const char* foreign : {"application/vnd.appliedbiosystems.abif", "text/x-clustalw-alignment"}) {
        const QString handlers = run(QStringLiteral("gio"), {QStringLiteral("mime"), QLatin1String(foreign)});
        EXPECT_TRUE(handlers.contains(kDesktopFile)) << foreign << ": " << handlers.toStdString();
    }
}

TEST(Installed, ThemeFindsEveryIconAndTheTypeIconsDiffer) {
    // The prefix first; the theme's index (its folders by size and context) is the system's hicolor one.
    QIcon::setThemeSearchPaths({kPrefix + QStringLiteral("/share/icons"), QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    for (const char* name :
         {"alignarix", "application-x-alignarix-dna", "application-x-alignarix-protein",
          "application-x-alignarix-other", "application-x-alignarix-plasmid", "application-x-alignarix-alcq"})
        EXPECT_TRUE(QIcon::hasThemeIcon(QLatin1String(name))) << name;
    const QByteArray pictures = qgetenv("ALX_PICTURES");
    std::vector<QImage> images;
    for (const char* name : {"application-x-alignarix-dna", "application-x-alignarix-protein",
                             "application-x-alignarix-other", "application-x-alignarix-plasmid"}) {
        const QIcon icon = QIcon::fromTheme(QLatin1String(name));
        ASSERT_FALSE(icon.isNull()) << name;
        QImage image = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), QSize(48, 48)) << name;
        if (!pictures.isEmpty()) image.save(QString::fromLocal8Bit(pictures) + QLatin1Char('/') + name + ".png");
        for (const QImage& other : images)
            EXPECT_NE(image, other) << name;
        images.push_back(image);
    }
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

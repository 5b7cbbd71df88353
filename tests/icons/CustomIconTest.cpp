// The custom file icon by sequence type, and the saves that set it.
#include "icons/CustomIcon.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Checks how a sequence type leads to an image and an icon name, and what saving a document does
// with them. The first test is pure mapping; the others, built only for ALIGNARIX32, work in a
// temporary folder through the CustomIconSave fixture, or through NoSessionBus when the bus must
// be out of reach. ALX_SESSION_BUS and ALX_NO_GVFS decide which of the metadata tests run, and the
// others skip. The rule behind the save tests is that a save succeeds whether or not the icon
// could be set.
TEST(CustomIcon, ImageAndIconNameByType) {
    struct Case {
        qint64 type;
        const char* image;
        const char* icon;
    };
    // Types outside 0 to 3 fall back to the pair of type 0: both 7 and -1 give NtImage.png.
    for (const Case& c : {Case{0, "NtImage.png", "application-x-alignarix-dna"},
                          Case{1, "AaImage.png", "application-x-alignarix-protein"},
                          Case{2, "OtherImage.png", "application-x-alignarix-other"},
                          Case{3, "PlasmidImage.png", "application-x-alignarix-plasmid"},
                          Case{7, "NtImage.png", "application-x-alignarix-dna"},
                          Case{-1, "NtImage.png", "application-x-alignarix-dna"}}) {
        EXPECT_EQ(CustomIcon::imageNameForBioProperty(c.type), QString::fromLatin1(c.image)) << c.type;
        EXPECT_EQ(CustomIcon::iconNameForBioProperty(c.type), QString::fromLatin1(c.icon)) << c.type;
    }
}

#if defined(ALIGNARIX32)
namespace {

// The user's data folder and the session bus of each test are its own.
class CustomIconSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The old value is kept before it is replaced, and the replacement comes before any
        // document exists, so image copies land in the temporary folder.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        MyDocument::initialize(*defaults);
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_dataHome); }

    std::unique_ptr<MyDocument> document(qint64 type) {
        auto doc = std::make_unique<MyDocument>(*defaults);
        // The one row goes into both arrays as the same shared object, so a change through one is
        // seen through the other.
        auto row = std::make_shared<Sequence>();
        row->setgSequenceName(QStringLiteral("r"));
        row->setgSequence("ACGT");
        doc->factorDic().gSequenceArray = {row};
        doc->factorDic().gSuperSeqArray = {row};
        doc->factorDic().gBioProperty = type;
        return doc;
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
    QByteArray m_dataHome;
};

// Saves with no session bus: GIO is never asked, so it cannot start a bus of its own either.
class NoSessionBus : public CustomIconSave {
protected:
    // With no address set, GIO looks for a socket named bus in XDG_RUNTIME_DIR, so both variables
    // have to change. The temporary folder holds no such socket.
    void SetUp() override {
        CustomIconSave::SetUp();
        m_bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        m_runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    }
    // Restores its own variables first and the base's last, the reverse of SetUp.
    void TearDown() override {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus);
        qputenv("XDG_RUNTIME_DIR", m_runtime);
        CustomIconSave::TearDown();
    }
    QByteArray m_bus, m_runtime;
};

bool onSessionBus() {
    // Only the presence of the variable counts; its value is not read.
    return qEnvironmentVariableIsSet("ALX_SESSION_BUS");
}

} // namespace

TEST_F(CustomIconSave, ImageCopiedOnceIntoTheDataFolder) {
    QString why;
    const QString image = CustomIcon::installedImage(1, &why);
    ASSERT_FALSE(image.isEmpty()) << why.toStdString();
    EXPECT_EQ(image, path(QStringLiteral("data/Alignarix/icons/AaImage.png")));
    // The image comes from the program's Qt resources, and the copy must match it byte for byte.
    QFile resource(QStringLiteral(":/icons/AaImage.png"));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    QFile copy(image);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), resource.readAll());
    EXPECT_TRUE(copy.readAll().isEmpty());
    copy.close();
    // A second save finds it there; a cut-off copy is replaced.
    const QDateTime written = QFileInfo(image).lastModified();
    EXPECT_EQ(CustomIcon::installedImage(1, &why), image);
    EXPECT_EQ(QFileInfo(image).lastModified(), written);
    // Leaves a copy of three bytes. The file still exists, so a mere test for existence would keep
    // it; the size check below shows that it was replaced.
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("PNG");
    copy.close();
    EXPECT_EQ(CustomIcon::installedImage(1, &why), image);
    EXPECT_EQ(QFileInfo(image).size(), resource.size());
}

TEST_F(NoSessionBus, SaveSucceedsWithoutAnIcon) {
    auto doc = document(1);
    // The change is reported before the save, so that the later isDocumentEdited check covers a
    // document with a change pending.
    doc->changeWillOccur();
    doc->changeHadOccur();
    QString error;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(doc->writeToURL(path(QStringLiteral("prot.alrx")), &error)) << error.toStdString();
    // A D-Bus call without an answer waits about 25 seconds by default, so this limit tells a save
    // that passes over the bus from one that waits for it.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("prot.alrx"))).size() > 0);
    QString why;
    // The save gives no sign of the missing icon, so the direct call is needed to see the reason.
    EXPECT_FALSE(CustomIcon::setCustomIcon(path(QStringLiteral("prot.alrx")), QStringLiteral("/x.png"), &why));
    EXPECT_EQ(why, QStringLiteral("no session bus"));
}

TEST_F(NoSessionBus, UnwritableDataFolderNeverFailsTheSave) {
    // The data folder lies under a plain file: no folder can be made there, not even by root.
    QFile blocker(path(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Overrides the folder chosen by SetUp; TearDown still restores the earlier value from
    // m_dataHome.
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("file/data"))));
    QString why;
    // Failure is an empty path plus a reason. The full save below then meets the same condition
    // and must still return true.
    EXPECT_TRUE(CustomIcon::installedImage(2, &why).isEmpty());
    EXPECT_TRUE(why.startsWith(QStringLiteral("cannot write"))) << why.toStdString();
    auto doc = document(2);
    QString error;
    EXPECT_TRUE(doc->writeToURL(path(QStringLiteral("other.alrx")), &error)) << error.toStdString();
}

TEST_F(CustomIconSave, SaveSetsTheTypesIconAndATypeChangeReplacesIt) {
    // The icon can be stored only with a session bus and GVFS's metadata store, so both conditions
    // must hold.
    if (!onSessionBus() || qEnvironmentVariableIsSet("ALX_NO_GVFS"))
        GTEST_SKIP() << "runs under dbus-run-session (CustomIcon.OnTheSessionBus)";
    auto doc = document(1);
    const QString file = path(QStringLiteral("doc.alrx"));
    QString error;
    ASSERT_TRUE(doc->writeToURL(file, &error)) << error.toStdString();
    // The stored value is a file URI and not a plain path, so its start and end are checked apart.
    const QString aa = CustomIcon::customIconOf(file);
    EXPECT_TRUE(aa.startsWith(QStringLiteral("file://"))) << aa.toStdString();
    EXPECT_TRUE(aa.endsWith(QStringLiteral("/Alignarix/icons/AaImage.png"))) << aa.toStdString();
    // The desktop's own tool reads the same.
    QProcess gio;
    // Reading from a separate process shows that the value reached the shared store and is not
    // just remembered in this one.
    gio.start(QStringLiteral("gio"),
              {QStringLiteral("info"), QStringLiteral("-a"), QStringLiteral("metadata::custom-icon"), file});
    ASSERT_TRUE(gio.waitForFinished(30000));
    EXPECT_TRUE(
        QString::fromUtf8(gio.readAllStandardOutput()).contains(QStringLiteral("metadata::custom-icon: ") + aa));
    // Each image differs from the one before it (Aa, Nt, Plasmid, Other, Nt), so a save that left
    // the old icon in place would fail. Type 9 has no image of its own and gets NtImage.png.
    for (auto [type, image] :
         {std::pair{0, "NtImage.png"}, {3, "PlasmidImage.png"}, {2, "OtherImage.png"}, {9, "NtImage.png"}}) {
        doc->factorDic().gBioProperty = type;
        ASSERT_TRUE(doc->writeToURL(file, &error));
        // The leading slash makes the whole file name match, not just its ending.
        EXPECT_TRUE(CustomIcon::customIconOf(file).endsWith(QLatin1Char('/') + QString::fromLatin1(image))) << type;
    }
    // The icon's image is a real file in the data folder.
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("data/Alignarix/icons/OtherImage.png"))));
}

TEST_F(CustomIconSave, WithoutGvfsTheSaveStands) {
    if (!qEnvironmentVariableIsSet("ALX_NO_GVFS"))
        GTEST_SKIP() << "runs with GIO's local store only (CustomIcon.WithoutGvfs)";
    auto doc = document(3);
    doc->changeWillOccur();
    doc->changeHadOccur();
    const QString file = path(QStringLiteral("map.alrx"));
    QString error;
    ASSERT_TRUE(doc->writeToURL(file, &error)) << error.toStdString();
    EXPECT_FALSE(doc->isDocumentEdited());
    // The save returned true, yet no icon is recorded: the lookup gives an empty string.
    EXPECT_TRUE(CustomIcon::customIconOf(file).isEmpty());
    QString why;
    EXPECT_FALSE(CustomIcon::setCustomIcon(file, path(QStringLiteral("a.png")), &why));
    // Only the presence of a reason is checked, not its wording, unlike the fixed text expected
    // when there is no bus.
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(CustomIconSave, MissingImageIsNoFailure) {
    if (!onSessionBus() || qEnvironmentVariableIsSet("ALX_NO_GVFS"))
        GTEST_SKIP() << "runs under dbus-run-session (CustomIcon.OnTheSessionBus)";
    QString why;
    const QString file = path(QStringLiteral("x.alrx"));
    // The target has to exist but need not be a valid document; one byte is enough to carry
    // metadata.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // An image path that does not exist is set as it is (the file manager falls back to the type's icon).
    EXPECT_TRUE(CustomIcon::setCustomIcon(file, path(QStringLiteral("none.png")), &why)) << why.toStdString();
    // A file that does not exist cannot carry metadata.
    EXPECT_FALSE(CustomIcon::setCustomIcon(path(QStringLiteral("gone.alrx")), path(QStringLiteral("a.png")), &why));
    EXPECT_FALSE(why.isEmpty());
}
#endif

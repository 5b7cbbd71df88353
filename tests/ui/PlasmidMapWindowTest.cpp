// The plasmid map sheet: opened by schemeView: on circular documents, drawn offscreen, its table and sliders.
#include "ui/PlasmidMapWindow.h"
#include "app/DocumentController.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"
#include "ui/Alert.h"
#include "ui/MyDocumentWindow.h"
#include "ui/MyViewWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class PlasmidMapWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        setAlertHook([](const AlertRequest&) { return 0; });
        controller = std::make_unique<DocumentController>(*defaults);
        PlasmidMapTable::resetSortOrder();
    }
    void TearDown() override {
        controller.reset();
        setAlertHook({});
    }
    MyDocumentWindow* open(const QByteArray& fasta) {
        const QString p = dir.filePath(QStringLiteral("p.fas"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(fasta);
        f.close();
        return controller->openDocument(p);
    }
    static QByteArray fastaRows(int rows, int length) {
        QByteArray out;
        for (int r = 0; r < rows; ++r) {
            out += ">row" + QByteArray::number(r) + "\n";
            for (int i = 0; i < length; ++i)
                out += "ACGT"[(i * 7 + r) % 4];
            out += "\n";
        }
        return out;
    }
    static BoxDicPtr addBox(MyDocumentWindow* w, int row, qint64 c1, qint64 c2, qint64 property, const QString& comment,
                            std::optional<bool> fwd = {}, std::optional<bool> back = {}) {
        FactorDic& d = w->document()->factorDic();
        auto b = alxtest::record<BoxDic>(d.gSequenceArray[size_t(row)], c1, c2);
        b->Property = property;
        b->Comment = comment;
        b->arrowForward = fwd;
        b->arrowBackward = back;
        d.gBoxArray.push_back(b);
        return b;
    }
    static QImage render(PlasmidMapWindow* map) {
        const PlasmidMapPicture& pic = map->mapWidget()->picture();
        QImage image(QSize(int(std::ceil(pic.frame.width())), int(std::ceil(pic.frame.height()))),
                     QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintPlasmidMap(p, pic);
        p.end();
        return image;
    }
    static void shot(const QImage& image, const char* name) {
        if (qEnvironmentVariableIsSet("ALX_SHOTS"))
            image.save(qEnvironmentVariable("ALX_SHOTS") + QLatin1Char('/') + QLatin1String(name));
    }

    alxtest::PrivateDefaults defaults;
    QTemporaryDir dir;
    std::unique_ptr<DocumentController> controller;
};

} // namespace

TEST_F(PlasmidMapWindowTest, EveryShapeAndLabelKind) {
    MyDocumentWindow* w = open(fastaRows(2, 1000));
    ASSERT_TRUE(w);
    w->setProperty(3, true);
    addBox(w, 0, 21, 160, 5, QStringLiteral("ampR promoter"), true, false); // along the band
    addBox(w, 0, 201, 330, 0, QStringLiteral("ori"), false, true);          // reverse band
    addBox(w, 0, 381, 470, 5, QStringLiteral("both"), true, true);
    addBox(w, 0, 501, 600, 1, QStringLiteral("lacZ alpha"));
    addBox(w, 0, 501, 600, 1, QStringLiteral("collides"));
    addBox(w, 0, 641, 740, 2, QStringLiteral("rop"));
    addBox(w, 1, 781, 850, 3, QStringLiteral("line above"));
    addBox(w, 1, 861, 930, 86, QStringLiteral("line below"));
    addBox(w, 1, 951, 960, 4, QStringLiteral("EcoRI"));
    addBox(w, 1, 101, 140, 0, QStringLiteral("\u30d7\u30e9\u30b9\u30df\u30c9"));
    w->setFactorDicToClasses();
    w->validateMenuItems();
    const qsizetype steps = w->document()->undoCount();
    QAction* scheme = w->action(QStringLiteral("schemeView:"));
    ASSERT_TRUE(scheme->isEnabled());
    scheme->trigger();
    PlasmidMapWindow* map = w->plasmidMapWindow();
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(map->windowModality(), Qt::WindowModal);
    EXPECT_EQ(map->plasmidMapTable()->model()->rowCount(), 10);
    EXPECT_EQ(w->document()->undoCount(), steps); // drawing changes nothing
    const QImage image = render(map);
    shot(image, "plasmidMap.png");
    shot(map->grab().toImage(), "plasmidMapWindow.png");
}

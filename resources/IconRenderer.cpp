// Renders the SVG icons into the PNG sizes of the hicolor theme:
//   alx_render_icons OUTDIR FILE.svg...   writes OUTDIR/hicolor/NxN/{apps,mimetypes}/NAME.png
// The program's own icon ("alignarix") goes to apps/, every other one to mimetypes/.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Draws every size afresh from the vector data instead of scaling one bitmap. The first failure
// returns false and leaves the sizes already written on disk.
bool render(const QString& svg, const QString& outDir) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "alx_render_icons: cannot read %s\n", qPrintable(svg));
        return false;
    }
    // Only the last suffix is dropped: "a.b.svg" gives "a.b".
    const QString name = QFileInfo(svg).completeBaseName();
    const QString context = name == QLatin1String("alignarix") ? QStringLiteral("apps") : QStringLiteral("mimetypes");
    for (int size : kSizes) {
        // One argument fills both %2 places, so size 16 gives OUTDIR/hicolor/16x16/apps for the
        // program's icon.
        const QString dir = QStringLiteral("%1/hicolor/%2x%2/%3").arg(outDir).arg(size).arg(context);
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        renderer.render(&painter);
        painter.end();
        // mkpath also succeeds when the directory exists, so a repeated run overwrites the files.
        if (!QDir().mkpath(dir) || !image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"))) {
            std::fprintf(stderr, "alx_render_icons: cannot write %s\n", qPrintable(dir));
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    // Must precede the application object, which picks its platform plugin when constructed.
    // Offscreen needs no display; a value already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // args[0] is the program, so three is the least. Wrong usage exits with 2, a failed icon with
    // 1.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: alx_render_icons OUTDIR FILE.svg...\n");
        return 2;
    }
    for (int i = 2; i < args.size(); ++i)
        if (!render(args[i], args[1])) return 1;
    return 0;
}
